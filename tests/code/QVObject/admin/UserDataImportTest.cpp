// The personal data import from files written by Python's csv module
// (cp932 and UTF-8): the order of the first two rows, every record kind
// against the objects it fills, the records that are passed over, a failed
// row that ends the import with its line and leaves nothing once the
// request is dropped (read back with Python's sqlite3), and the refusals.
#include "QVObject/admin/UserDataImport.h"

#include <algorithm>

#include "QVObject/admin/UserSwitchHooks.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/ToDoClasses.h"
#include "QVObject/todo/ToDoStore.h"
#include "SampleDataFixture.h"
#include "common/PythonCsvFile.h"
#include "common/StoreTextRows.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HTreeSet.h"

namespace {

// The system whose "Personal" is the store the import switched to.
class SwitchingSystem : public OneStoreTestSystem {
public:
    using OneStoreTestSystem::OneStoreTestSystem;
    // Answers "Personal" from the child named by the owner's id in decimal, so owner 42 reads the
    // object "42" under the root's "Personal". Before any switch, and for every other name, the
    // base class answers.
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Personal") == 0 && personalOwner != 0)
            return store->GetRoot()->GetObject("Personal")->GetObject(std::to_string(personalOwner).c_str());
        return OneStoreTestSystem::GetObject(name);
    }
    HDatabase* store = nullptr;
    // 0 means that no switch has happened yet. SwitchPersonal sets it and nothing sets it back, so
    // a test can go on reading the target's personal data after the import.
    uint32_t personalOwner = 0;
};

// The switch hook is a plain function without room for an object, so it reaches the running test's
// system through this pointer. SetUp sets it and TearDown clears it.
SwitchingSystem* g_switching = nullptr;
std::vector<uint32_t> g_created;

// Opens the user's personal root, made when missing (noted in g_created).
bool SwitchPersonal(uint32_t id)
{
    HObject* roots = g_switching->store->GetRoot()->GetObject("Personal");
    // The id is noted only when the root is missing, so importing twice for one user leaves a
    // single entry in g_created.
    if (!roots->GetObject(std::to_string(id).c_str())) {
        g_created.push_back(id);
        roots->SetObject(std::to_string(id).c_str(), g_switching->store->CreateObject("Object"));
    }
    g_switching->personalOwner = id;
    return true;
}

// Every import here runs for one target user, signed in as the administrator. The personal data
// lies in the same store as everything else, so a commit or a close without one covers all of it.
class UserDataImportTest : public SampleDataTest {
protected:
    void SetUp() override
    {
        SampleDataTest::SetUp();
        RegisterMyFolderClasses();
        RegisterToDoClasses();
        RegisterTimeCardClasses();
        RegisterCalendarClasses();
        RegisterBTreeApplicationClasses();
        // The import works through this system, which shares the fixture's store. It needs the
        // store pointer before the first "Personal" is asked for after a switch.
        switching.store = &store;
        switching.loginUser = admin;
        switching.admin = true;
        g_switching = &switching;
        g_created.clear();
        // Only the third hook, the one that switches the personal store, is given; the first two
        // stay null.
        SetUserSwitchHooks({nullptr, nullptr, &SwitchPersonal});
        calendarRoot = AddRootChild(store, "Calendar");
        // Lets the schedule take private events. The test of a refused event sets this to 0 and
        // gets code 14326 for the same kind of row.
        calendarRoot->SetProperty("Private", 1);
        AddRootChild(store, "Config");
        // A user without a personal store yet: the import makes it.
        target = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(users->AddTail(target), 1);
        target->SetProperty("Name", "山田 太郎");
        // The user's "Groups" and each group's "Users" name each other as counterparts, matching
        // the relation that Group() adds on the other side.
        ASSERT_EQ(target->AddRelation("Groups", store.CreateObject("Relation"), "Users", RELATION_MUTUAL_LIST), 1);
        sales = Group("営業部");
        dev = Group("開発部");
        Group("総務部");
        // This is the state a dropped request falls back to; texts imported later are not part of
        // it.
        ASSERT_TRUE(store.Commit(0));
    }
    void TearDown() override
    {
        // The hook goes first, because SwitchPersonal follows g_switching without checking it for
        // null.
        SetUserSwitchHooks({});
        g_switching = nullptr;
        SampleDataTest::TearDown();
    }
    // Makes a group that can take members. Without its "Users" relation the user's "Groups" would
    // have no counterpart to link to.
    HTarget* Group(const char* name)
    {
        HTarget* group = AddMember(groups, name);
        EXPECT_EQ(group->AddRelation("Users", store.CreateObject("Relation"), "Groups", RELATION_MUTUAL_LIST), 1);
        return group;
    }
    // The counter gives each file its own name, UserData1.csv, then UserData2.csv, so a test can
    // write several without one replacing another.
    std::string WriteCsv(const std::vector<HCsvRow>& rows, const char* encoding)
    {
        const std::string file = scratch.Path() + "/UserData" + std::to_string(++files) + ".csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, file, encoding));
        return file;
    }
    // The code the import ends with, -1 when it runs through.
    int Import(const std::string& file, const char* encoding, HCsvRowFailure& failure)
    {
        // Clears what an earlier import left, so a row of 0 after the call means that no row
        // failed.
        failure = {0, 0};
        return ThrownCode<HServerException>(
            [&] { ImportUserDataFile(file.c_str(), encoding, target->GetID(), failure); });
    }
    HObject* TargetPersonal() { return switching.GetObject("Personal"); }
    static std::vector<HCsvRow> Head(std::vector<HCsvRow> rows)
    {
        rows.insert(rows.begin(), {{"Version", "x", "6", "5"}, {"User", "山田 太郎"}});
        return rows;
    }
    // Lists the names in the order the collection is walked. A null collection gives an empty
    // list, so a missing one shows up as a failed comparison and not as a crash.
    static std::vector<std::string> Names(HObject* collection)
    {
        std::vector<std::string> names;
        HCollection* list = InterfaceOf<HCollection>(collection);
        HIterator* it = list ? list->GetIterator() : nullptr;
        while (it && it->HasNext())
            names.push_back(Text(it->GetNext(), "Name"));
        return names;
    }

    // The ids of the schedule's events above the given one, by their "Detail".
    std::map<std::string, uint32_t> EventsByDetail(uint32_t afterId)
    {
        std::map<std::string, uint32_t> events;
        HSharedCalendarMap* map = GetSharedCalendarMap();
        // Finds events by trying ids one after another: from afterId 100 it looks at 101 to 2099.
        // An event with a higher id would be missed, and of two events with the same "Detail" only
        // the later id is kept.
        for (uint32_t id = afterId + 1; id < afterId + 2000; ++id) {
            if (HObject* event = FindCalendarEvent(map, id))
                events[Text(event, "Detail")] = id;
        }
        return events;
    }
    // The map answers every event through one view: look it up right before use.
    static HObject* Event(uint32_t id) { return FindCalendarEvent(GetSharedCalendarMap(), id); }
    // Asks whether the event is found on that day, which covers its repeats and exceptions. It
    // goes through the shared map as well, so a pointer from Event() must be fetched again after
    // it.
    static bool ListedOn(uint32_t id, const HDate& date)
    {
        return FindCalendarItem(GetSharedCalendarMap(), HValue().SetDate(date), id) != nullptr;
    }

    // The request fails, so its stores are closed without a commit; Python's
    // sqlite3 then finds none of the texts in the store file.
    void ExpectNothingStoredOnceDropped(const std::vector<std::string>& texts)
    {
        // Closing has to come before the read, and no test may use the store afterwards.
        store.Close(nullptr);
        const picojson::object rows = ReadStoreTextRows(path, texts);
        ASSERT_TRUE(rows.count("found"));
        // Every text must have a count of its own; otherwise a text missing from the answer would
        // pass as one that was not found.
        EXPECT_EQ(rows.at("found").get<picojson::object>().size(), texts.size());
        for (const auto& [text, count] : rows.at("found").get<picojson::object>())
            EXPECT_EQ(count.get<double>(), 0) << text;
    }

    // Built from the base fixture's store, which exists by then because base class members are
    // constructed first.
    SwitchingSystem switching{store};
    HTarget* calendarRoot = nullptr;
    HTarget* target = nullptr;
    HTarget* sales = nullptr;
    HTarget* dev = nullptr;
    int files = 0;
};

TEST_F(UserDataImportTest, TheFirstRowsMustBeAKnownVersionAndTheTargetUser)
{
    struct Case {
        std::vector<HCsvRow> rows;
        int code;
        int32_t line;
    } cases[] = {
        {{{"User", "山田 太郎"}}, 14131, 1},
        {{{"version", "x", "6", "5"}}, 14131, 1},
        {{{"Version", "x", "7", "5"}}, 14131, 1},
        {{{"Version", "x", "6", ""}}, 14131, 1},
        {{{"Version", "x", "6", "0"}, {"PersonalLink", "a"}}, 14131, 2},
        {{{"Version", "x", "7", "0"}, {"User", "山田"}}, 14132, 2},
        // The user's link follows the user form's rule.
        {{{"Version", "x", "6", "5"}, {"User", "山田 太郎", "", "", "javascript:alert(1)"}}, 14005, 2},
        {{{"Version", "x", "6", "5"}, {"User", "山田 太郎", "", "", " data:text/html,x"}}, 14005, 2},
        {{{"Version", "x", "6", "5"}, {"User", "山田 太郎", "", "", "https://example.jp/yamada"}}, -1, 0},
        {{{"Version", "x", "6", "5"}, {"User", "山田 太郎"}, {"Unknown", "1"}}, -1, 0},
    };
    // The cases run one after another on the same store and target. Each is judged by its code and
    // line alone, so what an earlier one changed does not matter.
    for (const Case& c : cases) {
        HCsvRowFailure failure;
        EXPECT_EQ(Import(WriteCsv(c.rows, "utf-8"), "", failure), c.code) << c.rows[0][0];
        EXPECT_EQ(failure.row, c.line) << c.rows.size();
    }
    HCsvRowFailure failure;
    const std::string file = WriteCsv(Head({}), "utf-8");
    // Calls the import directly, because the helper passes the target's id. No user has the id
    // 987654, so the import fails with 501 although the file itself is good.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ImportUserDataFile(file.c_str(), "", 987654, failure); }), 501);
}

TEST_F(UserDataImportTest, ProfileGroupsAndSettingsFromPythonFilesInBothEncodings)
{
    const std::vector<HCsvRow> rows = Head({
        {"PersonalViewSet", "20", "x", "", "30", "-4"},
        {"PersonalTopPage", "5", "6", "", "", "", "", "", "", "9", "name", "", "right"},
        {"PersonalColor", "赤", "#fff"},
        {"PersonalMenuAdmin", "1", "2"},
        {"PersonalLinkAdmin", "1"},
        {"PersonalLink", "社内", "https://example.jp/", "メモ"},
        {"PersonalLink", "二つ目"},
        {"PersonalMailSignature", "署名", "山田\r\n営業部"},
        {"ToDoCategory", "仕事"},
        {"ToDoCategory", "仕事"},
        {"PersonalCalendarGeneral", "8", "20"},
        {"PersonalCalendarMenu", "会議"},
        {"PersonalCalendarMemo", "内線 123"},
        {"PersonalCalendarMemoForward", "1", "mail", "a@example.jp"},
        {"personallink", "ignored: kinds keep their letter case"},
    });
    // Head() put the user row at index 1; it is replaced here by a full one. After the first group
    // 営業部 come the further groups, of which なし matches none and is passed over.
    std::vector<HCsvRow> withUser = rows;
    withUser[1] = {"User", "山田 太郎", "やまだ たろう", "yamada@example.jp", "", "03-1234", "x", "営業部", "開発部",
                   "なし", "総務部"};
    struct Case {
        const char* python;
        const char* ours;
    } cases[] = {{"cp932", "Shift_JIS"}, {"utf-8", ""}};
    // Both files go to the same user without a reset, so the checks below also show what a
    // repeated import does: single values are set again, links and menu entries pile up, and a
    // known category is not added twice.
    for (const Case& c : cases) {
        HCsvRowFailure failure;
        ASSERT_EQ(Import(WriteCsv(withUser, c.python), c.ours, failure), -1) << c.python << failure.row;
    }
    EXPECT_EQ(g_created, std::vector<uint32_t>{target->GetID()}); // made once, then opened
    EXPECT_EQ(Text(target, "Yomi"), "やまだ たろう");
    EXPECT_EQ(Text(target, "Mail"), "yamada@example.jp");
    EXPECT_TRUE(target->GetProperty("URL")->IsEmpty());
    EXPECT_EQ(Text(target, "Tel"), "03-1234");
    // The first group is linked from both sides: the user's "Group" points to it, and its "Tops"
    // list holds the user.
    EXPECT_EQ(target->GetRelation("Group"), sales);
    HObject* tops = sales->GetRelation("Tops", RELATION_LIST, nullptr);
    ASSERT_NE(tops, nullptr);
    EXPECT_TRUE(InterfaceOf<HCollection>(tops)->ContainsID(target->GetID()));
    HCollection* listed = InterfaceOf<HCollection>(target->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr));
    EXPECT_EQ(listed->GetCount(), 2); // 開発部 and 総務部; the first group is not listed by its field
    EXPECT_FALSE(listed->ContainsID(sales->GetID()));
    EXPECT_TRUE(listed->ContainsID(dev->GetID()));

    HObject* view = target->GetObject("Config");
    EXPECT_EQ(view->GetProperty("ListRows")->GetInt(), 20);
    EXPECT_TRUE(view->GetProperty("FollowRows")->IsEmpty());
    EXPECT_EQ(view->GetProperty("AbstractCols")->GetInt(), 30);
    // A negative number is kept as it stands and not raised to 0.
    EXPECT_EQ(view->GetProperty("SenderCols")->GetInt(), -4);
    EXPECT_TRUE(view->GetProperty("NoInline")->IsEmpty());
    HObject* personal = TargetPersonal();
    // Two kinds of record fill this one object: PersonalTopPage gives the rows and the position,
    // PersonalColor the label. The later record must add to what the earlier one set and not
    // replace the object.
    HObject* top = personal->GetObject("TopPage");
    EXPECT_EQ(top->GetProperty("NotifyRows")->GetInt(), 9);
    EXPECT_EQ(Text(top, "TopInfoPos"), "right");
    EXPECT_EQ(Text(top, "ColorLabel"), "赤");
    EXPECT_EQ(personal->GetObject("Config")->GetProperty("StartMenuAlign")->GetInt(), 2);
    HObject* bookmark = personal->GetObject("Bookmark");
    // PersonalLinkAdmin sets its flag on the same object that holds the links.
    EXPECT_EQ(bookmark->GetProperty("HideSystemLink")->GetInt(), 1);
    // Both files appended their links.
    EXPECT_EQ(Names(bookmark->GetObject("Links")), (std::vector<std::string>{"社内", "二つ目", "社内", "二つ目"}));
    HObject* signature = InterfaceOf<HCollection>(target->GetObject("Signatures"))->GetHead();
    // The line break inside a quoted CSV field arrives as CR LF, unchanged, and does not split the
    // record.
    EXPECT_EQ(Text(signature, "Data"), "山田\r\n営業部");
    // The to-do and calendar functions below take no user but work for the signed-in one, so the
    // target has to be signed in before they are called.
    switching.loginUser = target;
    // Two equal rows in each of two files make four records but one category.
    EXPECT_EQ(HToDoLogic::GetCategories()->GetCount(), 1);
    HObject* calendar = GetPersonalCalendarObject();
    EXPECT_EQ(calendar->GetProperty("EndHour")->GetInt(), 20);
    // One PersonalCalendarMenu row per file gives two entries, as these are appended without
    // looking for an equal one.
    EXPECT_EQ(InterfaceOf<HVector>(calendar->GetObject("Events"))->GetCount(), 2);
    HObject* data = GetCalendarUserData(target->GetID());
    EXPECT_EQ(Text(data, "Contact"), "内線 123");
    EXPECT_EQ(Text(data, "MemoForwardAddress"), "a@example.jp");
}

TEST_F(UserDataImportTest, FoldersFiltersAndTheirConditions)
{
    HCsvRowFailure failure;
    // Rows refer to earlier ones by name, so a folder must come before its children and filters.
    // Condition numbers must follow on: after 0 the row numbered 2 is passed over and 1 is taken,
    // which leaves f1 with two. The second row named f1 closes that filter for further conditions,
    // so "cleared" is not added although 2 would now be the next number.
    const std::vector<HCsvRow> rows = Head({
        {"MyFolder", "取引先", "", "メモ"},
        {"MyFolder", "A社", "取引先"},
        {"MyFolder", "A社", "", "twice: passed over"},
        {"MyFolder", ""},
        {"MyFolderFilter", "f1", "A社", "x", "1", "0", "1"},
        {"MyFolderFilterCondition", "f1", "0", "subject", "見積", "1"},
        {"MyFolderFilterCondition", "f1", "2", "from", "late", ""},
        {"MyFolderFilterCondition", "f1", "1", "from", "b@example.jp", ""},
        {"MyFolderFilter", "f2", "trash", "", "件名", "", "c@example.jp", "", "", "1", "0"},
        {"MyFolderFilter", "f3", "none"},
        {"MyFolderFilter", "f1"},
        {"MyFolderFilterCondition", "f1", "2", "to", "cleared", ""},
        {"MyFolderSubscribe", "A社"},
    });
    ASSERT_EQ(Import(WriteCsv(rows, "utf-8"), "", failure), -1) << failure.row;
    switching.loginUser = target;
    HFolder* parent = nullptr;
    HFolder* child = nullptr;
    HIterator* it = GetMyFolderList()->GetIterator();
    // Only folders with a name are counted, so one without a name in the list does not disturb the
    // result. Two means that neither the second A社 nor the row with the blank name made a folder.
    int named = 0;
    while (it->HasNext()) {
        auto* folder = dynamic_cast<HFolder*>(it->GetNext());
        const std::string name = Text(folder, "Name");
        named += !name.empty();
        if (name == "取引先")
            parent = folder;
        if (name == "A社")
            child = folder;
    }
    EXPECT_EQ(named, 2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Text(parent, "Memo"), "メモ");
    EXPECT_EQ(child->GetRelation("Parent"), parent);
    // The subscription is looked up by folder name and stays with that folder; the parent is not
    // subscribed along with its child.
    EXPECT_FALSE(IsMyFolderSubscribed(parent->GetID()));
    EXPECT_TRUE(IsMyFolderSubscribed(child->GetID()));

    // f3 is missing because its folder "none" does not exist: a filter without a target folder is
    // not made.
    EXPECT_EQ(Names(GetMyFolderFilterList()), (std::vector<std::string>{"f1", "f2"}));
    HObject* f1 = InterfaceOf<HCollection>(GetMyFolderFilterList())->GetHead();
    EXPECT_TRUE(f1->GetProperty("_ImportedUserData")->IsEmpty()); // cleared by the second row
    EXPECT_EQ(f1->GetProperty("ConditionCount")->GetInt(), 2);
    EXPECT_EQ(Text(f1, "Text0"), "見積");
    EXPECT_EQ(Text(f1, "Text1"), "b@example.jp");
    EXPECT_TRUE(f1->GetProperty("Text2")->IsEmpty());
    EXPECT_EQ(f1->GetProperty("OR")->GetInt(), 1);
    EXPECT_EQ(InterfaceOf<HTarget>(f1)->GetRelation("Folder"), child);
    HObject* f2 = InterfaceOf<HCollection>(GetMyFolderFilterList())->GetTail();
    // f2 carries its conditions in the filter row itself and has no condition rows; the address
    // there ends up in "From".
    EXPECT_EQ(Text(f2, "From"), "c@example.jp");
    EXPECT_EQ(f2->GetProperty("Mail")->GetInt(), 1);
    // In a filter row "trash" stands for the trash folder; no folder row of that name is needed.
    EXPECT_EQ(InterfaceOf<HTarget>(f2)->GetRelation("Folder"), GetMyFolderTrash());
}

TEST_F(UserDataImportTest, ToDosMemosAndTimeCards)
{
    HCsvRowFailure failure;
    // Values carry their form as a prefix: "da." is a day, "ts." a time stamp, "tm." a time of
    // day. A well-formed value can still be none, like February 30 or 25:00, and then its property
    // stays empty while the rest of the row is kept.
    const std::vector<HCsvRow> rows = Head({
        {"ToDo", "da.2024.3.5", "済んだ", "仕事", "da.2024.3.1", "3", "memo"},
        {"ToDo", "", "これから", "", "da.2024.2.30", "x1"},
        {"CalendarMemo", "ts.1700000000", "ts.1700000100", "0", "田中", "折り返し", "03", "本文", "山田 太郎"},
        {"CalendarMemo", "ts.1700000200", "ts.1700000300", "1", "", "", "", "", "誰か"},
        {"CalendarMemo", "da.2024.1.1", "", "0"},
        {"TimeCard", "da.2024.4.1", "tm.9.0.0", "tm.18.30.0", "tm.25.0.0", "", "通常"},
        {"TimeCard", "da.2024.4.2", "", "tm.18.0.0", "", "", "no clock-in: passed over"},
        {"TimeCard", "da.2024.4.3", "", "", "", "", "休み"},
        {"TimeCard", "2024/4/4", "tm.9.0.0"},
    });
    ASSERT_EQ(Import(WriteCsv(rows, "cp932"), "Shift_JIS", failure), -1) << failure.row;
    switching.loginUser = target;
    std::map<std::string, HObject*> todos;
    HIterator* it = HToDoLogic::GetElements()->GetIterator();
    while (it->HasNext()) {
        HObject* todo = it->GetNext();
        todos[Text(todo, "Name")] = todo;
    }
    ASSERT_EQ(todos.size(), 2u);
    EXPECT_EQ(*todos["済んだ"]->GetProperty("EndDate")->GetDate(), Day(2024, 3, 5));
    EXPECT_EQ(todos["済んだ"]->GetProperty("Priority")->GetInt(), 3);
    EXPECT_TRUE(todos["これから"]->GetProperty("Finish")->IsEmpty());
    EXPECT_TRUE(todos["これから"]->GetProperty("LimitDate")->IsEmpty()); // February 30 is no date
    // Just the finished to-do, the one whose first field is a date, gets an entry in the history.
    EXPECT_EQ(HToDoLogic::GetHistories()->GetEntryCount(), 1);

    HObject* data = GetCalendarUserData(target->GetID());
    // The third field tells whether a memo was read: "0" counts as unread, "1" as read.
    EXPECT_EQ(data->GetProperty("UnreadMemos")->GetInt(), 1);
    HCollection* memos = InterfaceOf<HCollection>(data->GetObject("Memos"));
    // The third row gives a day where a time stamp is needed, so it makes no memo.
    ASSERT_EQ(memos->GetCount(), 2);
    HObject* unread = memos->GetHead();
    // The last field is looked up as a user name. 山田 太郎 gives an id, while 誰か matches nobody and
    // leaves UID empty, yet that memo is kept.
    EXPECT_EQ(unread->GetProperty("UID")->GetDWord(), target->GetID());
    // The row does bring a second time stamp, 1700000100, but it is not taken over for an unread
    // memo. The read one below keeps its 1700000300.
    EXPECT_TRUE(unread->GetProperty("MTime")->IsEmpty());
    HObject* read = memos->GetTail();
    EXPECT_EQ(read->GetProperty("MTime")->GetTimeStamp(), 1700000300);
    EXPECT_TRUE(read->GetProperty("UID")->IsEmpty());

    HObject* map = GetMyTimeCardMap();
    // A card is asked for by its day, and an object comes back for April 2 too, although that row
    // was passed over.
    HObject* first = GetTimeCardOfDate(map, Day(2024, 4, 1));
    EXPECT_EQ(first->GetProperty("PIn")->GetTime()->hour, 9);
    EXPECT_EQ(first->GetProperty("POut")->GetTime()->minute, 30);
    EXPECT_TRUE(first->GetProperty("Out")->IsEmpty()); // 25:00 is no time
    EXPECT_EQ(Text(first, "Memo"), "通常");
    EXPECT_EQ(Text(GetTimeCardOfDate(map, Day(2024, 4, 3)), "Memo"), "休み");
    // The row of April 2 has a clock-out but no clock-in and is dropped with its memo. April 3 has
    // no times at all and is kept, so a memo alone is enough.
    EXPECT_TRUE(GetTimeCardOfDate(map, Day(2024, 4, 2))->GetProperty("Memo")->IsEmpty());
}

TEST_F(UserDataImportTest, HeaderAndStartMenuEntriesAndTheMenusEmptiedByTheNextImport)
{
    HCsvRowFailure failure;
    // The entry type is read without regard to letter case: "system" and "SYSTEM" are both stored
    // as "System". A link is stored with an empty type and drops the module field. The start
    // menu's last two links lack an address or a name and are passed over, so five rows leave
    // three entries.
    ASSERT_EQ(Import(WriteCsv(Head({
                                  {"PersonalHeaderMenu", "system", "ScheduleIndex", "予定"},
                                  {"PersonalHeaderMenu", "System", "MailIndex", ""},
                                  {"PersonalHeaderMenu", "Separator"},
                                  {"PersonalHeaderMenu", "Link", "ignored", "社外", "https://example.jp/"},
                                  {"PersonalStartMenu", "SYSTEM", "ToDoIndex", "やること"},
                                  {"PersonalStartMenu", "Link", "", "社内", "https://intra.example.jp/",
                                   "https://intra.example.jp/i.png"},
                                  {"PersonalStartMenu", "Link", "", "アイコンなし", "https://b.example.jp/"},
                                  {"PersonalStartMenu", "Link", "", "名前だけ", ""},
                                  {"PersonalStartMenu", "Link", "", "", "https://c.example.jp/"},
                              }),
                              "utf-8"),
                     "", failure),
              -1)
        << failure.row;
    HObject* config = TargetPersonal()->GetObject("Config");
    struct Entry {
        const char* type;
        const char* module;
        const char* name;
        const char* url;
        const char* icon;
    };
    // Compares a whole menu entry by entry, so the order of the rows counts as well. The list is
    // looked up by name at each call and must exist.
    auto expectEntries = [&](const char* list, std::vector<Entry> expected) {
        HCollection* entries = InterfaceOf<HCollection>(config->GetObject(list));
        ASSERT_NE(entries, nullptr) << list;
        // The count is settled before the walk; with fewer entries than expected, GetNext would
        // run past the end.
        ASSERT_EQ(entries->GetCount(), static_cast<int>(expected.size())) << list;
        HIterator* it = entries->GetIterator();
        for (const Entry& e : expected) {
            HObject* entry = it->GetNext();
            EXPECT_EQ(Text(entry, "Type"), e.type) << list << ' ' << e.name;
            EXPECT_EQ(Text(entry, "Module"), e.module) << list << ' ' << e.name;
            EXPECT_EQ(Text(entry, "Name"), e.name) << list;
            EXPECT_EQ(Text(entry, "URL"), e.url) << list << ' ' << e.name;
            EXPECT_EQ(Text(entry, "ImageURL"), e.icon) << list << ' ' << e.name;
        }
    };
    expectEntries("HeaderMenus", {{"System", "ScheduleIndex", "予定", "", ""},
                                  {"System", "MailIndex", "", "", ""},
                                  {"Separator", "", "", "", ""},
                                  {"", "", "社外", "https://example.jp/", ""}});
    expectEntries("StartMenus", {{"System", "ToDoIndex", "やること", "", ""},
                                 {"", "", "社内", "https://intra.example.jp/", "https://intra.example.jp/i.png"},
                                 {"", "", "アイコンなし", "https://b.example.jp/", ""}});
    EXPECT_TRUE(InterfaceOf<HCollection>(config->GetObject("StartMenus"))->GetHead()->GetProperty("ImageType")->IsEmpty());

    // A link address the menus refuse ends the import at its row.
    EXPECT_EQ(Import(WriteCsv(Head({{"PersonalHeaderMenu", "Link", "", "x", "javascript:alert(1)"}}), "utf-8"), "",
                     failure),
              14005);
    EXPECT_EQ(failure.row, 3);
    // That import's first row emptied both menus although it brought none.
    EXPECT_EQ(InterfaceOf<HCollection>(config->GetObject("HeaderMenus"))->GetCount(), 0);
    // The menus stay emptied in memory although the import failed. The import does not undo its
    // steps; that is left to closing the store without a commit.
    EXPECT_EQ(InterfaceOf<HCollection>(config->GetObject("StartMenus"))->GetCount(), 0);
}

TEST_F(UserDataImportTest, EventsOfTheTargetUserFromPythonFilesInBothEncodings)
{
    // The seventh field holds a menu type and the event's name around a comma: "p,会議" gives type p
    // and name 会議, and "s#ff0000,研修" gives the color #ff0000. For "week" the number is the day: 3
    // goes with Wednesday May 1, 2024, and 1 with Monday May 6. A repeated event has times of day
    // in the start and end fields, and its first and last dates follow later, before the
    // exceptions.
    const std::vector<HCsvRow> rows = Head({
        {"Calendar", "0", "", "", "x", "dt.2024.5.1.10.0.0", "dt.2024.5.1.11.30.0", "p,会議", "予算", "3階", "1"},
        {"Calendar", "1", "", "", "", "da.2024.5.3", "", "dd,出張", "大阪", "", "0"},
        {"Calendar", "1", "", "", "", "da.2024.5.6", "da.2024.5.8", "s#ff0000,研修", "新人", "", ""},
        {"Calendar", "0", "week", "3", "", "tm.9.0.0", "tm.10.0.0", "定例", "週次", "", "0", "da.2024.5.1",
         "da.2024.6.26", "da.2024.5.8", "da.2024.5.15", "2024/5/22"},
        {"Calendar", "0", "week", "1", "", "tm.8.0.0", "tm.8.30.0", "朝会", "毎週", "", "0", "da.2024.5.6"},
        // Passed over: a start that is no date, and a timed start ending on a later day without a time.
        {"Calendar", "0", "", "", "", "tm.9.0.0", "tm.10.0.0", "x", "NOT-MADE-1"},
        {"Calendar", "0", "", "", "", "dt.2024.5.1.9.0.0", "da.2024.5.2", "x", "NOT-MADE-2"},
        {"Calendar", "0", "", "", "", "2024/5/1", "", "x", "NOT-MADE-3"},
    });
    struct Case {
        const char* python;
        const char* ours;
    } cases[] = {{"cp932", "Shift_JIS"}, {"utf-8", ""}};
    // Both files bring the same details, so the second round looks only above the highest id of
    // the first. Otherwise the older events would be found as well.
    uint32_t lastId = 0;
    for (const Case& c : cases) {
        HCsvRowFailure failure;
        // The checks at the end of each round leave the target signed in, so the administrator has
        // to be put back before the next import.
        switching.loginUser = admin;
        ASSERT_EQ(Import(WriteCsv(rows, c.python), c.ours, failure), -1) << c.python << failure.row;
        switching.loginUser = target; // the private event shows its texts to its member only
        const std::map<std::string, uint32_t> events = EventsByDetail(lastId);
        // Five of the eight rows make events; the last three are passed over without ending the
        // import.
        ASSERT_EQ(events.size(), 5u) << c.python;
        for (const char* detail : {"予算", "大阪", "新人", "週次", "毎週"})
            ASSERT_EQ(events.count(detail), 1u) << detail;
        for (const auto& [detail, id] : events) {
            HObject* event = Event(id);
            // The events belong to the target in every respect: as the only member, by UID and as
            // creator. The administrator who ran the import must not appear.
            EXPECT_EQ(GetEventUserIds(event), HIdList{target->GetID()}) << detail;
            EXPECT_EQ(event->GetProperty("UID")->GetDWord(), target->GetID()) << detail;
            EXPECT_EQ(Text(event, "Creator"), "山田 太郎") << detail;
            EXPECT_TRUE(event->GetObject("Facilities") == nullptr ||
                        InterfaceOf<HVector>(event->GetObject("Facilities"))->GetCount() == 0)
                << detail;
        }
        HObject* meeting = Event(events.at("予算"));
        EXPECT_EQ(Text(meeting, "EventMenuType"), "p");
        EXPECT_EQ(Text(meeting, "Event"), "会議");
        EXPECT_EQ(Text(meeting, "Memo"), "3階");
        // A flag of "1" is stored as 1, while "0" and a blank leave the property empty, as the
        // checks for the other flags expect.
        EXPECT_EQ(meeting->GetProperty("Private")->GetInt(), 1);
        EXPECT_TRUE(meeting->GetProperty("Banner")->IsEmpty());
        EXPECT_TRUE(ListedOn(events.at("予算"), Day(2024, 5, 1)));
        // ListedOn went through the same view, so the earlier pointer may no longer show this
        // event.
        meeting = Event(events.at("予算"));
        EXPECT_EQ(meeting->GetProperty("EndTime")->GetTime()->minute, 30);

        HObject* trip = Event(events.at("大阪"));
        // The first field, "1" here, makes the event a banner; the meeting has "0" there and no
        // such property.
        EXPECT_EQ(trip->GetProperty("Banner")->GetInt(), 1);
        EXPECT_EQ(Text(trip, "Event"), "出張");
        EXPECT_TRUE(trip->GetProperty("Private")->IsEmpty());
        // A banner without an end lasts its start day.
        EXPECT_TRUE(ListedOn(events.at("大阪"), Day(2024, 5, 3)));
        // The day after must be free, or a missing end would have been read as open.
        EXPECT_FALSE(ListedOn(events.at("大阪"), Day(2024, 5, 4)));
        HObject* training = Event(events.at("新人"));
        EXPECT_EQ(Text(training, "BgColor"), "#ff0000");
        // The end day is included: May 6 to May 8 covers the 8th but not the 9th.
        EXPECT_TRUE(ListedOn(events.at("新人"), Day(2024, 5, 8)));
        EXPECT_FALSE(ListedOn(events.at("新人"), Day(2024, 5, 9)));

        HObject* weekly = Event(events.at("週次"));
        EXPECT_EQ(Text(weekly, "Event"), "定例");
        HVector* skipped = InterfaceOf<HVector>(weekly->GetObject("Exception"));
        ASSERT_NE(skipped, nullptr);
        // The dates up to the first field that is none; "2024/5/22" ends them.
        ASSERT_EQ(skipped->GetCount(), 2);
        EXPECT_EQ(*skipped->GetAt(0)->GetDate(), Day(2024, 5, 8));
        EXPECT_EQ(*skipped->GetAt(1)->GetDate(), Day(2024, 5, 15));
        EXPECT_EQ(weekly->GetProperty("SetTime")->GetTime()->hour, 9);
        // May 22 is a Wednesday within the range. Its field was no date, so it is no exception and
        // the event still takes place.
        EXPECT_TRUE(ListedOn(events.at("週次"), Day(2024, 5, 22)));
        // May 8 would be a repeat day too, but here the exception takes it out.
        EXPECT_FALSE(ListedOn(events.at("週次"), Day(2024, 5, 8)));
        EXPECT_TRUE(ListedOn(events.at("毎週"), Day(2024, 12, 30))); // no last date: endless
        // A row without exceptions leaves the object out altogether, so readers must expect null
        // and not an empty vector.
        EXPECT_EQ(Event(events.at("毎週"))->GetObject("Exception"), nullptr);
        for (const auto& [detail, id] : events)
            lastId = std::max(lastId, id);
    }
    // Committed, the texts are in the store file, where the failure tests find none.
    ASSERT_TRUE(store.Commit(0));
    // The file is read by another process, so the store is committed and closed first.
    store.Close(nullptr);
    const picojson::object stored = ReadStoreTextRows(path, {"週次", "NOT-MADE-1"});
    // Each of the two imports stored the text at least once. The bound is open upwards because one
    // event may hold its text in more than one place of the file.
    EXPECT_GE(stored.at("found").get<picojson::object>().at("週次").get<double>(), 2);
    EXPECT_EQ(stored.at("found").get<picojson::object>().at("NOT-MADE-1").get<double>(), 0);
}

TEST_F(UserDataImportTest, AFailedRowEndsTheImportAndTheDroppedRequestKeepsNothing)
{
    // Without the schedule's store the phone-memo settings cannot be had.
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->RemoveObject("Calendar"), 1);
    // The removal must be committed, so that it belongs to the starting state and not to the
    // request that is dropped later.
    ASSERT_TRUE(store.Commit(0));
    const std::string file = WriteCsv(Head({{"PersonalLink", "KEEP-NOT-1"},
                                            {"PersonalCalendarMemo", "内線"},
                                            {"PersonalLink", "KEEP-NOT-2"}}),
                                      "utf-8");
    HCsvRowFailure failure;
    EXPECT_EQ(Import(file, "", failure), 501);
    EXPECT_EQ(failure.row, 4);
    // The failure record carries the same code as the exception, so a caller can report line and
    // reason from it.
    EXPECT_EQ(failure.code, 501);
    // The two texts test different things: the first link had been added in memory and must be
    // lost with the request, the second must not have been imported at all.
    ExpectNothingStoredOnceDropped({"KEEP-NOT-1", "KEEP-NOT-2"});
}

TEST_F(UserDataImportTest, AnEventTheScheduleRefusesEndsTheImportAndTheEventsBeforeItAreNotKept)
{
    // With this flag at 0 the schedule takes no private events. The other two event rows are not
    // private and go through.
    calendarRoot->SetProperty("Private", 0);
    ASSERT_TRUE(store.Commit(0));
    const std::string file =
        WriteCsv(Head({{"Calendar", "0", "", "", "", "da.2024.5.1", "da.2024.5.1", "会議", "EVENT-KEEP-NOT-1"},
                       {"Calendar", "0", "week", "3", "", "tm.9.0.0", "tm.10.0.0", "定例", "EVENT-KEEP-NOT-2", "",
                        "0", "da.2024.5.1", "", "da.2024.5.8"},
                       {"Calendar", "0", "", "", "", "da.2024.5.2", "da.2024.5.2", "私用", "PRIVATE-NOT-MADE", "", "1"},
                       {"PersonalLink", "KEEP-NOT-3"}}),
                 "cp932");
    HCsvRowFailure failure;
    EXPECT_EQ(Import(file, "Shift_JIS", failure), 14326);
    EXPECT_EQ(failure.row, 5);
    // The second event is a repeated one with an exception, so the check also covers that events
    // of this form leave no text behind.
    ExpectNothingStoredOnceDropped({"EVENT-KEEP-NOT-1", "EVENT-KEEP-NOT-2", "PRIVATE-NOT-MADE", "KEEP-NOT-3"});
}

TEST_F(UserDataImportTest, OnlyTheAdministratorImports)
{
    const std::string file = WriteCsv(Head({{"PersonalLink", "x"}}), "utf-8");
    HTarget* second = AddUser("二人目");
    // Puts the new user into the store for good, so the modified list is empty when the refusals
    // are counted.
    ASSERT_TRUE(store.Commit(0));
    struct Case {
        HTarget* user;
        // The codes match those of the sample templates: 10102 without a signed-in user, 10104
        // without the right. The target is refused as well, since being the subject of the data
        // gives no right to import it.
        int code;
    } cases[] = {{nullptr, 10102}, {second, 10104}, {target, 10104}};
    for (const Case& c : cases) {
        switching.loginUser = c.user;
        switching.admin = false;
        HCsvRowFailure failure;
        EXPECT_EQ(Import(file, "", failure), c.code);
        // The refusal comes before the first row is applied, so nothing waits to be committed.
        EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        // The personal store was not opened either. The target has none yet, so a switch before
        // the check would have made one and noted its id.
        EXPECT_TRUE(g_created.empty());
    }
}

} // namespace
