// The sample templates from CSV files written by Python's csv module (cp932
// and UTF-8): the columns of each kind, the name lookups, the refused rows
// through the runner with the rows after them kept, and the placeholder
// user handed over to the signed-in user.
#include "QVObject/admin/SampleDataTemplates.h"

#include "common/PythonCsvFile.h"
#include "SampleDataFixture.h"
#include "TXTools/values/HDateTime.h"

namespace {

// Each test starts from the same committed store: three users, the group "Sales" and the facility
// 会議室A. The name 太郎 is contained in 山田 太郎, so a search within a text finds both users where an
// exact lookup finds one.
class SampleTemplates : public SampleDataTest {
protected:
    void SetUp() override
    {
        SampleDataTest::SetUp();
        yamada = AddUser("山田 太郎");
        suzuki = AddUser("鈴木 花子");
        taro = AddUser("太郎");
        sales = AddMember(groups, "Sales");
        room = AddMember(facilities, "会議室A");
        ASSERT_TRUE(store.Commit(0));
    }
    // Writes the rows with Python and reads them back through the runner with the given handler.
    // The encoding is named twice because the two sides spell it differently: "cp932" for Python
    // is "Shift_JIS" here, and "utf-8" is the empty string. The result lists the refused rows, so
    // an empty result means that every row was taken.
    std::vector<HCsvRowFailure> Import(const std::vector<HCsvRow>& rows, const char* pythonEncoding,
                                       const char* encoding, int (*handler)(const HCsvRow&))
    {
        const std::string file = scratch.Path() + "/rows.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, file, pythonEncoding));
        return ImportCsvRows(file.c_str(), encoding, false, handler, GetImportStore(store.GetRoot()));
    }
    uint32_t Id(HTarget* member) { return member->GetID(); }

    HTarget* yamada = nullptr;
    HTarget* suzuki = nullptr;
    HTarget* taro = nullptr;
    HTarget* sales = nullptr;
    HTarget* room = nullptr;
};

TEST_F(SampleTemplates, CalendarRowFromPythonFilesInBothEncodings)
{
    // The 18 fields end with one group of text, user and mentions, which fills FData1, FUser1 and
    // Mention1. FData2, FUser3 and Mention3 therefore have no field at all in this row, which is a
    // different case from a field that is present but blank.
    const HCsvRow row = {"会議:定例", "詳細", "メモ", "0", "", "2", "1", " NW3 ", "TM31", "9:30", "10:00:15",
                         "5", "山田 太郎,鈴木 花子", "会議室A", "  山田 太郎 ", "よろしく", "鈴木 花子", "山田 太郎"};
    struct Case {
        const char* python;
        const char* ours;
    } cases[] = {{"cp932", "Shift_JIS"}, {"utf-8", ""}};
    // Both passes append to the same list and nothing is cleared between them, so two events are
    // expected below. Each must carry the same values, whichever encoding it came through.
    for (const Case& c : cases) {
        EXPECT_TRUE(Import({row}, c.python, c.ours, ImportCalendarRow).empty()) << c.python;
    }
    const std::vector<HObject*> events = Templates("Calendar", "Events");
    ASSERT_EQ(events.size(), 2u);
    for (HObject* event : events) {
        EXPECT_EQ(Text(event, "Event"), "会議:定例");
        EXPECT_EQ(Text(event, "SetDate"), "NW3"); // columns are trimmed
        EXPECT_EQ(Text(event, "EndDate"), "TM31");
        // The period and the private flag sit next to each other as "2" and "1"; the different
        // numbers would show a shift by one column.
        EXPECT_EQ(event->GetProperty("RegularSpan")->GetInt(), 2);
        EXPECT_EQ(event->GetProperty("Private")->GetInt(), 1);
        const HTime* start = event->GetProperty("SetTime")->GetTime();
        EXPECT_EQ(start->hour, 9);
        EXPECT_EQ(start->minute, 30);
        EXPECT_EQ(event->GetProperty("EndTime")->GetTime()->second, 15);
        EXPECT_TRUE(event->GetProperty("ShareCount")->IsEmpty());
        // "太郎" is a part of "山田 太郎", so the names find him too.
        EXPECT_EQ(Ids(event, "Users"), (std::vector<uint32_t>{Id(yamada), Id(suzuki), Id(taro)}));
        EXPECT_EQ(Ids(event, "Facilities"), std::vector<uint32_t>{Id(room)});
        EXPECT_EQ(Text(event, "Creator"), "山田 太郎");
        // One field fills two properties: its trimmed text is kept as Creator, and the user of
        // that name gives CID.
        EXPECT_EQ(event->GetProperty("CID")->GetDWord(), Id(yamada));
        EXPECT_EQ(Text(event, "FData1"), "よろしく");
        EXPECT_EQ(event->GetProperty("FUser1")->GetDWord(), Id(suzuki));
        // A mention field is searched like the users' text, so 山田 太郎 gives two ids here, while
        // FUser1 takes a whole name and holds one id.
        EXPECT_EQ(Ids(event, "Mention1"), (std::vector<uint32_t>{Id(yamada), Id(taro)}));
        // The missing columns at the end read as empty.
        EXPECT_EQ(Text(event, "FData2"), "");
        EXPECT_EQ(event->GetProperty("FUser3")->GetDWord(), 0u);
        EXPECT_TRUE(Ids(event, "Mention3").empty());
    }
}

TEST_F(SampleTemplates, EachKindAppendsToItsListInFileOrder)
{
    // Ties each handler to the child and list it fills and to the property its first field goes
    // into.
    struct Case {
        int (*handler)(const HCsvRow&);
        const char* child;
        const char* list;
        const char* firstProperty;
    } cases[] = {
        {ImportCalendarRow, "Calendar", "Events", "Event"},
        {ImportMailRow, "Mail", "Mails", "Subject"},
        {ImportPrivateMessageRow, "Message", "PrivateMessages", "Subject"},
        {ImportPublicMessageRow, "Forum", "PublicMessages", "Subject"},
        {ImportToDoRow, "ToDo", "ToDoItems", "Name"},
        {ImportUserMemoRow, "UserMemo", "Memos", "Writer"},
    };
    for (const Case& c : cases) {
        // A row without any field is refused with -1 and adds nothing, or the count of two below
        // would fail. One field is enough for a template, since the columns after it read as
        // empty.
        EXPECT_EQ(c.handler({}), -1) << c.child;
        EXPECT_EQ(c.handler({"first"}), 0) << c.child;
        EXPECT_EQ(c.handler({"second"}), 0) << c.child;
        std::vector<HObject*> found = Templates(c.child, c.list);
        ASSERT_EQ(found.size(), 2u) << c.child;
        // The tree sets walk their newest member first; file order is id order.
        if (found[0]->GetID() > found[1]->GetID())
            std::swap(found[0], found[1]);
        EXPECT_EQ(Text(found[0], c.firstProperty), "first") << c.child;
        EXPECT_EQ(Text(found[1], c.firstProperty), "second") << c.child;
    }
}

TEST_F(SampleTemplates, MessageForumToDoAndMemoColumns)
{
    // After the text that is searched for users come pairs of a text and a user name: 返信 with
    // "sales" gives FUser1, and the blank text with 太郎 gives FUser2. A blank text does not stop
    // its user from being taken.
    ASSERT_EQ(ImportPrivateMessageRow({"件名", "本文", "", "鈴木 花子", "山田 太郎", "返信", "sales", "", "太郎"}), 0);
    HObject* message = Templates("Message", "PrivateMessages").at(0);
    EXPECT_TRUE(message->GetProperty("HtmlData")->IsEmpty());
    EXPECT_EQ(message->GetProperty("CID")->GetDWord(), Id(suzuki));
    EXPECT_EQ(Ids(message, "Users"), (std::vector<uint32_t>{Id(yamada), Id(taro)}));
    EXPECT_EQ(message->GetProperty("FUser1")->GetDWord(), 0u); // "sales" is a group, not a user
    EXPECT_EQ(message->GetProperty("FUser2")->GetDWord(), Id(taro));

    // The file names start at the 14th field, the last one given here.
    ASSERT_EQ(ImportPublicMessageRow({"題", "本文", "<p>x</p>", "太郎", "いいね", " Sales ", "SALES", "", "", "", "",
                                      "", "", "photo.jpg"}),
              0);
    HObject* thread = Templates("Forum", "PublicMessages").at(0);
    EXPECT_EQ(Text(thread, "HtmlData"), "<p>x</p>");
    EXPECT_EQ(thread->GetProperty("FID")->GetDWord(), Id(sales)); // trimmed, case ignored
    EXPECT_EQ(thread->GetProperty("GID")->GetDWord(), Id(sales));
    auto* files = InterfaceOf<HVector>(thread->GetObject("Files"));
    ASSERT_NE(files, nullptr);
    // The vector has three places however many names the row brings: "photo.jpg" takes the first,
    // and the missing fields leave the others as empty strings.
    ASSERT_EQ(files->GetCount(), 3);
    EXPECT_STREQ(files->GetAt(0)->GetString(), "photo.jpg");
    EXPECT_STREQ(files->GetAt(2)->GetString(), "");
    // A stored name would end at the NUL and name another file: the row is refused.
    const std::string withNul("a\0../x", 6);
    // The string is built with its length of 6; without it the literal would end at the NUL and
    // the handler would see just "a".
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  ImportPublicMessageRow({"題", "本文", "", "太郎", "", "", "", "", "", "", "", "", "", withNul});
              }),
              10302);
    // Still the one thread from above, so the refused row left no half-filled template behind.
    EXPECT_EQ(Templates("Forum", "PublicMessages").size(), 1u);

    ASSERT_EQ(ImportToDoRow({"資料作成", "NM5", "2", "メモ", "山田 太郎"}), 0);
    HObject* todo = Templates("ToDo", "ToDoItems").at(0);
    EXPECT_EQ(Text(todo, "LimitDate"), "NM5");
    EXPECT_EQ(todo->GetProperty("CID")->GetDWord(), Id(yamada));

    // No user is called CLOUD_LOGINUSER in this test. A name that finds nobody is no error: the
    // row is taken and CID reads as 0.
    ASSERT_EQ(ImportUserMemoRow({"佐藤", "2024/1/1", "折り返し", "山田", "03-0000", "memo", "CLOUD_LOGINUSER"}), 0);
    HObject* memo = Templates("UserMemo", "Memos").at(0);
    EXPECT_EQ(Text(memo, "Tel"), "03-0000");
    EXPECT_EQ(memo->GetProperty("CID")->GetDWord(), 0u);
}

TEST_F(SampleTemplates, NameLookups)
{
    // A user lookup trims the text, ignores letter case and needs the whole name: "admin" finds
    // Admin, but 山田 does not find 山田 太郎.
    EXPECT_EQ(FindUserByName("  山田 太郎\t"), Id(yamada));
    EXPECT_EQ(FindUserByName("admin"), Id(admin));
    EXPECT_EQ(FindUserByName(""), 0u);
    EXPECT_EQ(FindUserByName("山田"), 0u);
    // The group lookup ignores case but does not trim. The " Sales " of a forum row is still found
    // because the row's columns are trimmed before the lookup.
    EXPECT_EQ(FindGroupByName("sales"), Id(sales));
    EXPECT_EQ(FindGroupByName(" Sales"), 0u); // groups are not trimmed
    EXPECT_TRUE(FindUsersInText("   ").empty());
    EXPECT_TRUE(FindUsersInText("admin").empty()); // letter case counts within a text
    // A user without a name is part of no text.
    AddUser("");
    // An empty name is contained in every string, so a search that did not leave it out would
    // return the nameless user next to Admin.
    EXPECT_EQ(FindUsersInText("Admin"), std::vector<uint32_t>{Id(admin)});
    // Parts of the text that match no facility, like 会議室B, are passed over without an error.
    EXPECT_EQ(FindFacilitiesInText("会議室A,会議室B"), std::vector<uint32_t>{Id(room)});
}

TEST_F(SampleTemplates, RowsOfTheRunnerKeepFileOrderAndRefusedRowsLeaveNothing)
{
    // A blank line is a row of one empty field, so it makes an empty
    // template; a refused row is reported by its line and the rows after
    // it are still taken.
    std::vector<HCsvRow> rows = {{"一つ目"}, {}, {"三つ目"}, {"四つ目"}, {"五つ目"}};
    int line = 0;
    const std::string file = scratch.Path() + "/rows.csv";
    ASSERT_TRUE(WritePythonCsvRows(rows, file, "cp932"));
    const std::vector<HCsvRowFailure> failures =
        ImportCsvRows(file.c_str(), "Shift_JIS", false, [&](const HCsvRow& row) {
            // The counter follows the rows as the runner hands them over. Only the third call runs
            // without administrator rights, and the fourth sets them again, so a single row is
            // refused with 10104.
            ++line;
            system.admin = line != 3;
            return ImportMailRow(row);
        }, GetImportStore(store.GetRoot()));
    ASSERT_EQ(failures.size(), 1u);
    // Rows are counted from 1, and the blank second line counts too, so 三つ目 is row 3.
    EXPECT_EQ(failures[0].row, 3);
    EXPECT_EQ(failures[0].code, 10104);
    ASSERT_TRUE(store.Commit(0));
    std::vector<std::string> subjects;
    for (HObject* mail : Templates("Mail", "Mails"))
        subjects.push_back(Text(mail, "Subject"));
    // The order is compared as the list is walked, without sorting, so the gap left by the refused
    // row must not disturb its neighbours.
    EXPECT_EQ(subjects, (std::vector<std::string>{"一つ目", "", "四つ目", "五つ目"}));
}

TEST_F(SampleTemplates, OnlyTheAdministratorImports)
{
    // Empties the list of modified objects, so that a count of 0 below speaks for the handlers
    // alone.
    ASSERT_TRUE(store.Commit(0));
    int (*handlers[])(const HCsvRow&) = {ImportCalendarRow, ImportMailRow,  ImportPrivateMessageRow,
                                          ImportPublicMessageRow, ImportToDoRow, ImportUserMemoRow};
    struct Case {
        HTarget* user;
        bool admin;
        int code;
    } cases[] = {{nullptr, false, 10102}, {yamada, false, 10104}};
    // With nobody signed in the rights are missing as well, yet the code is 10102: the sign-in is
    // checked before the administrator right.
    for (const Case& c : cases) {
        system.loginUser = c.user;
        system.admin = c.admin;
        for (auto* handler : handlers) {
            EXPECT_EQ(ThrownCode<HServerException>([&] { handler({"x"}); }), c.code);
            // The refusal comes before any object is touched, so even a later commit would have
            // nothing to write.
            EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        }
    }
    // The parent of all templates is not made either while the imports are refused.
    EXPECT_EQ(quaden->GetObject("Sample"), nullptr);
}

TEST_F(SampleTemplates, PlaceholderUserBecomesTheSignedInUser)
{
    HTarget* placeholder = AddUser("CLOUD_LOGINUSER");
    const std::string p = "CLOUD_LOGINUSER";
    // The users' text names the placeholder and 鈴木 花子, so the event starts with the ids of both.
    ASSERT_EQ(ImportCalendarRow({"e", "", "", "0", "", "", "", "", "", "", "", "", "CLOUD_LOGINUSER 鈴木 花子", "",
                                 p, "hi", p, p}),
              0);
    ASSERT_EQ(ImportCalendarRow({"e", "", "", "0", "", "", "", "", "", "", "", "", "", "", "cloud_loginuser"}), 0);
    ASSERT_EQ(ImportPrivateMessageRow({"s", "d", "", p, p, "f", p}), 0);
    ASSERT_EQ(ImportPublicMessageRow({"s", "d", "", p, "", "", "", "f", p}), 0);
    ASSERT_EQ(ImportUserMemoRow({p, "", "", "", "", "", p}), 0);
    ASSERT_EQ(ImportToDoRow({"t", "", "", "", p}), 0);
    // The handover runs for an ordinary signed-in user; unlike the imports it does not ask for
    // administrator rights.
    system.loginUser = suzuki;
    system.admin = false;
    ReplaceCloudLoginUser();

    const uint32_t a = Id(placeholder);
    const uint32_t b = Id(suzuki);
    const std::vector<HObject*> events = Templates("Calendar", "Events");
    EXPECT_EQ(Text(events[0], "Creator"), "鈴木 花子");
    EXPECT_EQ(events[0]->GetProperty("CID")->GetDWord(), b);
    EXPECT_EQ(events[0]->GetProperty("FUser1")->GetDWord(), b);
    // The placeholder's id is replaced where it stands and the list is not cleared of duplicates:
    // placeholder and suzuki become suzuki twice.
    EXPECT_EQ(Ids(events[0], "Users"), (std::vector<uint32_t>{b, b}));
    EXPECT_EQ(Ids(events[0], "Mention1"), std::vector<uint32_t>{b});
    // The name in lower case is another name: it stays.
    EXPECT_EQ(Text(events[1], "Creator"), "cloud_loginuser");
    EXPECT_EQ(events[1]->GetProperty("CID")->GetDWord(), b); // the id was found ignoring case
    HObject* message = Templates("Message", "PrivateMessages").at(0);
    EXPECT_EQ(message->GetProperty("CID")->GetDWord(), b);
    EXPECT_EQ(Ids(message, "Users"), std::vector<uint32_t>{b});
    EXPECT_EQ(message->GetProperty("FUser1")->GetDWord(), b);
    EXPECT_EQ(Templates("Forum", "PublicMessages").at(0)->GetProperty("FUser1")->GetDWord(), b);
    HObject* memo = Templates("UserMemo", "Memos").at(0);
    // Writer holds plain text and no id, so it is the name itself that is exchanged here.
    EXPECT_EQ(Text(memo, "Writer"), "鈴木 花子");
    EXPECT_EQ(memo->GetProperty("CID")->GetDWord(), b);
    // To-do templates are not handed over.
    EXPECT_EQ(Templates("ToDo", "ToDoItems").at(0)->GetProperty("CID")->GetDWord(), a);
}

} // namespace
