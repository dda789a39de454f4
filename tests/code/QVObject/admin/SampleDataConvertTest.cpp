// The sample conversion: the relative dates against Python's datetime and
// calendar (fixtures/sample_dates.py), the state and removal rules, the
// to-do templates made by their own users with the administrator acting
// again afterwards, and the refusals that leave the store unchanged.
#include "QVObject/admin/SampleDataConvert.h"

#include "QVObject/admin/UserSwitchHooks.h"

#include <picojson.h>

#include "PythonReference.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "common/StoreTextRows.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/todo/ToDoClasses.h"
#include "QVObject/todo/ToDoStore.h"
#include "SampleDataFixture.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

TEST(SampleDate, EdgeCases)
{
    struct Case {
        HDate today;
        const char* text;
        HDate expected;
    } cases[] = {
        {Day(2024, 5, 13), "NW3", Day(2024, 5, 22)},  // Monday: nine days on
        {Day(2024, 5, 17), "NW3", Day(2024, 5, 22)},  // Friday: five
        {Day(2024, 5, 15), "nw3", Day(2024, 5, 22)},  // Wednesday: a week, never today
        {Day(2024, 1, 20), "NME", Day(2024, 2, 29)},
        {Day(2025, 1, 31), "nMe", Day(2025, 2, 28)},
        {Day(2024, 4, 10), "TM31", Day(2024, 4, 30)}, // clamped, not April 31
        {Day(2024, 1, 31), "NM31", Day(2024, 2, 29)},
        {Day(2024, 12, 5), "NM0", Day(2025, 1, 1)},
        {Day(2024, 4, 10), "TME", Day(2024, 4, 30)},
        {Day(2024, 12, 25), "10", Day(2025, 1, 4)},
        {Day(2024, 12, 25), "1a", Day(2024, 12, 25)},
        {Day(2024, 12, 25), "   ", Day(2024, 12, 25)},
        {Day(2024, 12, 25), " 3 ", Day(2024, 12, 28)},
        {Day(2024, 12, 25), "XX5", Day(2024, 12, 25)},
    };
    for (const Case& c : cases) {
        HDate date = HDate::None();
        EXPECT_TRUE(ParseSampleDateFrom(c.text, c.today, date)) << c.text;
        EXPECT_EQ(date, c.expected) << c.text;
        EXPECT_TRUE(date.IsValid()) << c.text;
    }
    HDate untouched = Day(2000, 1, 1);
    EXPECT_FALSE(ParseSampleDateFrom("", Day(2024, 1, 1), untouched));
    EXPECT_EQ(untouched, Day(2000, 1, 1));
}

// Every day of 2024 and 2025 with each form; Python's calendar decides.
TEST(SampleDate, AgreesWithPythonDatetime)
{
    const char* texts[] = {"NW0", "NW3", "NW6", "NME", "NM1", "NM15", "NM29", "NM31", "TME",
                           "TM1", "TM29", "TM30", "TM31", "0",   "1",    "45",   "400",  "x"};
    picojson::array cases;
    std::vector<std::pair<HDate, std::string>> inputs;
    for (HDate day = Day(2024, 1, 1); day.year < 2026; day.NextDay()) {
        for (const char* text : texts) {
            cases.emplace_back(picojson::array{picojson::value(double(day.year)), picojson::value(double(day.month)),
                                               picojson::value(double(day.day)), picojson::value(text)});
            inputs.emplace_back(day, text);
        }
    }
    const std::string answer = RunPythonReference(
        "sample_dates.py", picojson::value(picojson::object{{"cases", picojson::value(cases)}}).serialize());
    picojson::value parsed;
    ASSERT_TRUE(picojson::parse(parsed, answer).empty()) << answer;
    const picojson::array& dates = parsed.get<picojson::array>();
    ASSERT_EQ(dates.size(), inputs.size());
    int mismatches = 0;
    for (size_t i = 0; i < inputs.size() && mismatches < 10; ++i) {
        const picojson::array& ymd = dates[i].get<picojson::array>();
        HDate date = HDate::None();
        ASSERT_TRUE(ParseSampleDateFrom(inputs[i].second, inputs[i].first, date));
        const HDate expected = Day(int(ymd[0].get<double>()), int(ymd[1].get<double>()), int(ymd[2].get<double>()));
        if (date != expected) {
            ++mismatches;
            ADD_FAILURE() << inputs[i].second << " from " << inputs[i].first.year << "-" << int(inputs[i].first.month)
                          << "-" << int(inputs[i].first.day);
        }
    }
}

OneStoreTestSystem* g_system = nullptr;

class SampleConvert : public SampleDataTest {
protected:
    void SetUp() override
    {
        SampleDataTest::SetUp();
        RegisterToDoClasses();
        RegisterMailClasses();
        RegisterMyFolderClasses();
        RegisterCalendarClasses();
        RegisterBTreeApplicationClasses();
        AddRootChild(store, "Calendar");
        g_system = &system;
        SetUserSwitchHooks({&SetCurrent, &CommitPersonal});
        yamada = AddUser("山田 太郎");
        suzuki = AddUser("鈴木 花子");
        quaden->SetProperty("Disable", 1);
        ASSERT_EQ(ImportToDoRow({"資料作成", "10", "2", "急ぎ", "山田 太郎"}), 0);
        ASSERT_EQ(ImportToDoRow({"見積", "", "", "", "鈴木 花子"}), 0);
        ASSERT_EQ(ImportMailRow({"s", "d"}), 0); // no users: no mails
        ASSERT_TRUE(store.Commit(0));
    }
    void TearDown() override
    {
        SetUserSwitchHooks({});
        g_system = nullptr;
        SampleDataTest::TearDown();
    }
    static void SetCurrent(HObject* user)
    {
        g_system->loginUser = user;
        g_switches.push_back(user ? user->GetID() : 0);
    }
    static void CommitPersonal() { ++g_commits; }

    // The to-do names of the user's list.
    std::vector<std::string> ToDoNames(HTarget* user)
    {
        system.loginUser = user;
        std::vector<std::string> names;
        HIterator* it = HToDoLogic::GetElements()->GetIterator();
        while (it && it->HasNext())
            names.push_back(Text(it->GetNext(), "Name"));
        system.loginUser = admin;
        return names;
    }
    // The refusal code as the user; the store must be left unchanged.
    int Refusal(HTarget* user, bool asAdmin, const std::function<void()>& call)
    {
        EXPECT_TRUE(store.Commit(0));
        system.loginUser = user;
        system.admin = asAdmin;
        const int code = ThrownCode<HServerException>(call);
        EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        system.loginUser = admin;
        system.admin = true;
        return code;
    }

    static inline std::vector<uint32_t> g_switches;
    static inline int g_commits = 0;
    HTarget* yamada = nullptr;
    HTarget* suzuki = nullptr;
};

TEST_F(SampleConvert, ToDosAreMadeByTheirUsersAndTheAdministratorActsAgain)
{
    g_switches.clear();
    g_commits = 0;
    ConvertSampleData("");
    EXPECT_EQ(ToDoNames(yamada), std::vector<std::string>{"資料作成"});
    EXPECT_EQ(ToDoNames(suzuki), std::vector<std::string>{"見積"});
    EXPECT_TRUE(ToDoNames(admin).empty());
    EXPECT_EQ(system.loginUser, admin);
    EXPECT_EQ(g_switches.back(), admin->GetID());
    EXPECT_EQ(g_commits, 2); // each user's store was committed when he stopped acting
    EXPECT_EQ(quaden->GetObject("Sample"), nullptr);
    EXPECT_TRUE(quaden->GetProperty("Disable")->IsEmpty());
    system.loginUser = yamada;
    HObject* todo = HToDoLogic::GetElements()->GetIterator()->GetNext();
    HDate limit = HDate::None();
    ParseSampleDate("10", limit);
    EXPECT_EQ(*todo->GetProperty("LimitDate")->GetDate(), limit);
    EXPECT_EQ(todo->GetProperty("Priority")->GetInt(), 2);
}

TEST_F(SampleConvert, MailTemplatesMakeOneMailInEachUsersBox)
{
    ASSERT_EQ(ImportMailRow({"お知らせ", "本文です", "from@example.jp", "OLD <old@example.jp>, OLD", "", "Admin 山田 太郎 鈴木 花子",
                             ""}),
              0);
    ASSERT_EQ(ImportMailRow({"送信済み", "abc", "me@example.jp", "OLD", "", "鈴木 花子", "1"}), 0);
    ASSERT_TRUE(store.Commit(0));
    ConvertSampleData("OLD");
    // The first user of "Users" reads his name for the old one, and the
    // template keeps the replaced text for the users after him.
    struct Case {
        HTarget* user;
        int inbox;
        int sent;
    } cases[] = {{admin, 1, 0}, {yamada, 1, 0}, {suzuki, 1, 1}};
    for (const Case& c : cases) {
        system.loginUser = c.user;
        EXPECT_EQ(GetMailFolderElements(GetMailInboxFolder())->GetEntryCount(), c.inbox) << Text(c.user, "Name");
        EXPECT_EQ(GetMailFolderElements(GetMailSentFolder())->GetEntryCount(), c.sent) << Text(c.user, "Name");
        HTimeStampMap* inbox = GetMailFolderElements(GetMailInboxFolder());
        inbox->SetProperty("CanIterate", GetTrueValue());
        HObject* mail = inbox->Iterate()->GetNext();
        EXPECT_EQ(Text(mail, "To"), "Admin <old@example.jp>, Admin");
        EXPECT_EQ(Text(mail, "Data"), "本文です");
        EXPECT_EQ(Text(mail, "FromName"), "from@example.jp");
        EXPECT_EQ(mail->GetProperty("Size")->GetInt(), 12);
        EXPECT_EQ(mail->GetProperty("SizeKB")->GetInt(), 1);
        EXPECT_EQ(mail->GetProperty("Read")->GetInt(), 0);
        EXPECT_EQ(mail->GetProperty("MailSchemeVer")->GetInt(), 1);
    }
    // Without the first user among its users a template keeps the old name.
    system.loginUser = suzuki;
    HTimeStampMap* sent = GetMailFolderElements(GetMailSentFolder());
    sent->SetProperty("CanIterate", GetTrueValue());
    HObject* copy = sent->Iterate()->GetNext();
    EXPECT_EQ(Text(copy, "To"), "OLD");
    EXPECT_EQ(copy->GetProperty("Read")->GetInt(), 1);
    system.loginUser = admin;
}

TEST_F(SampleConvert, CalendarTemplatesBecomeEventsOfTheirUsers)
{
    ASSERT_EQ(ImportCalendarRow({"会議", "DETAIL-ONE", "", "0", "", "", "", "3", "3", "10:00", "11:00", "", "", "", "山田 太郎"}),
              0);
    ASSERT_EQ(ImportCalendarRow({"出張", "DETAIL-TWO", "", "1", "", "", "", "NW1", "NW3", "", "", "", "鈴木 花子", "",
                                 "鈴木 花子"}),
              0);
    ASSERT_TRUE(store.Commit(0));
    ConvertSampleData("");
    ASSERT_TRUE(store.Commit(0));
    store.Close(nullptr);
    // Python's sqlite3 reads the store: each text in one row, the event's;
    // the templates are gone.
    const picojson::object rows = ReadStoreTextRows(path, {"DETAIL-ONE", "DETAIL-TWO"});
    ASSERT_TRUE(rows.count("found"));
    for (const auto& [text, count] : rows.at("found").get<picojson::object>())
        EXPECT_EQ(count.get<double>(), 1) << text;
}

TEST_F(SampleConvert, PhoneMemoTemplatesAreLeftForTheirUser)
{
    ASSERT_EQ(ImportUserMemoRow({"佐藤", "2024/1/1", "折り返し", "山田様", "03-0000", "至急", "山田 太郎"}), 0);
    ASSERT_TRUE(store.Commit(0));
    ConvertSampleData("");
    HCollection* memos = InterfaceOf<HCollection>(GetCalendarUserData(yamada->GetID())->GetObject("Memos"));
    ASSERT_NE(memos, nullptr);
    ASSERT_EQ(memos->GetCount(), 1);
    HObject* memo = memos->GetHead();
    EXPECT_EQ(Text(memo, "Writer"), "佐藤");
    EXPECT_EQ(Text(memo, "Tel"), "03-0000");
    EXPECT_EQ(memo->GetProperty("UID")->GetDWord(), yamada->GetID());
}

TEST_F(SampleConvert, OutsideTheSampleStateNothingHappens)
{
    quaden->SetProperty("Disable", HValue());
    ConvertSampleData("");
    EXPECT_NE(quaden->GetObject("Sample"), nullptr);
    EXPECT_TRUE(ToDoNames(yamada).empty());
    SetSampleUserData(yamada->GetID(), "New Name", "会社");
    EXPECT_EQ(Text(yamada, "Name"), "山田 太郎");
    EXPECT_TRUE(quaden->GetProperty("Name")->IsEmpty());
}

TEST_F(SampleConvert, AFailingTemplateGivesTheRequestBackToTheAdministrator)
{
    // A template of an unknown user runs with nobody acting and fails.
    ASSERT_EQ(ImportToDoRow({"誰か", "", "", "", "unknown"}), 0);
    ASSERT_TRUE(store.Commit(0));
    EXPECT_EQ(ThrownCode<HServerException>([] { ConvertSampleData(""); }), 10102);
    EXPECT_EQ(system.loginUser, admin);
}

TEST_F(SampleConvert, SetUserDataNamesTheCompanyAndTheUser)
{
    yamada->SetProperty("Yomi", "やまだ");
    SetSampleUserData(yamada->GetID(), "山田 一郎", "株式会社サンプル");
    EXPECT_EQ(Text(quaden, "Name"), "株式会社サンプル");
    EXPECT_EQ(Text(yamada, "Name"), "山田 一郎");
    EXPECT_TRUE(yamada->GetProperty("Yomi")->IsEmpty());
    // Blank texts, the ideographic space included, change nothing.
    SetSampleUserData(yamada->GetID(), "\xE3\x80\x80 ", " \t");
    EXPECT_EQ(Text(quaden, "Name"), "株式会社サンプル");
    EXPECT_EQ(Text(yamada, "Name"), "山田 一郎");
    SetSampleUserData(987654, "ghost", "");
    EXPECT_EQ(FindUserByName("ghost"), 0u);
    // A name that is no UTF-8 is refused as the user form refuses it, and
    // the company name is left too.
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetSampleUserData(yamada->GetID(), "\xff\xfe", "別の会社"); }),
              10204);
    EXPECT_EQ(Text(quaden, "Name"), "株式会社サンプル");
    EXPECT_EQ(Text(yamada, "Name"), "山田 一郎");
}

TEST_F(SampleConvert, DeleteRemovesOneKind)
{
    // Three forms: two of the sample import, one of them used for a work
    // since, and one the installation made itself.
    auto* workflow = AddRootChild(store, "WorkFlow");
    auto* forms = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(workflow->SetObject("Forms", forms), 1);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        auto* form = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(forms->Add(form), 1);
        ids.push_back(form->GetID());
    }
    auto* used = dynamic_cast<HTarget*>(forms->GetByID(ids[1]));
    auto* works = InterfaceOf<HCollection>(GetRelationObject(used, "Works", RELATION_LIST, "Form", "RelationSet"));
    // A work joins the store before it joins the form's relation.
    HPersist* work = store.CreateObject("Object");
    ASSERT_EQ(AddRootChild<HContainerList>(store, "Works", "List")->Add(work), 1);
    ASSERT_TRUE(works && works->Add(work));
    AddSampleWorkFlowForm(ids[0]);
    AddSampleWorkFlowForm(ids[1]);
    DeleteSampleData("mail");
    EXPECT_TRUE(Templates("Mail", "Mails").empty());
    EXPECT_EQ(Templates("ToDo", "ToDoItems").size(), 2u);
    DeleteSampleData("Unknown");
    DeleteSampleData("Sample");
    EXPECT_EQ(Templates("ToDo", "ToDoItems").size(), 2u);
    EXPECT_EQ(forms->GetCount(), 3);
    DeleteSampleData("workflow");
    EXPECT_EQ(forms->GetByID(ids[0]), nullptr);
    EXPECT_NE(forms->GetByID(ids[1]), nullptr) << "a form in use stays";
    EXPECT_NE(forms->GetByID(ids[2]), nullptr) << "the installation's form stays";
    EXPECT_EQ(quaden->GetObject("Sample")->GetObject("WorkFlowForms"), nullptr);
    EXPECT_EQ(Templates("ToDo", "ToDoItems").size(), 2u);
    DeleteAllSampleData();
    EXPECT_EQ(quaden->GetObject("Sample"), nullptr);
    EXPECT_TRUE(quaden->GetProperty("Disable")->IsEmpty());
}

TEST_F(SampleConvert, OnlyTheAdministratorConvertsOrRemoves)
{
    const std::function<void()> calls[] = {
        [] { ConvertSampleData(""); },
        [&] { SetSampleUserData(yamada->GetID(), "x", "y"); },
        [] { DeleteSampleData("ToDo"); },
        [] { DeleteSampleData("WorkFlow"); },
        [] { DeleteAllSampleData(); },
        [] { AddSampleWorkFlowForm(1); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(Refusal(nullptr, false, call), 10102);
        EXPECT_EQ(Refusal(yamada, false, call), 10104);
        system.formPost = false;
        EXPECT_EQ(ThrownCode<HServerException>(call), 14011) << "the administrator without the form";
        EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
        system.formPost = true;
    }
    EXPECT_EQ(Templates("ToDo", "ToDoItems").size(), 2u);
    EXPECT_EQ(quaden->GetProperty("Disable")->GetInt(), 1);
    EXPECT_TRUE(ToDoNames(yamada).empty());
}

} // namespace
