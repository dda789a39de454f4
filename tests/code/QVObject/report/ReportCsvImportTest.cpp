// The report CSV import: files written by Python's csv module in cp932 and
// UTF-8 with and without BOM (quoted line breaks, ";" lists, companies by
// sign and by name with blanks), bad rows by line with their codes, the
// column layout with Partner and Time on and off, the writer by id, by an
// unambiguous name or unknown, refused rows that leave the report store,
// the company links and the file queue as they were, the report limit
// ending the run, and who may import.
#include "QVObject/report/ReportCsvImport.h"

#include <string>
#include <utility>
#include <vector>

#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "ReportTestSupport.h"
#include "ScopedTimeZone.h"
#include "common/PythonCsvFile.h"
#include "objects/model/HTarget.h"

namespace {

using Failures = CsvFailurePairs;
using Rows = std::vector<std::vector<std::string>>;

// One row's columns with Partner and Time on and one text item.
struct RowFields {
    // The default values make a row that is accepted as it stands: subject, writer, members and
    // date are filled, and the empty columns are optional. A test then changes just the field it
    // is about.
    std::string subject = "訪問";
    std::string writer = "Writer";
    std::string group = "";
    std::string written = "";
    // A list separated by ";". An entry is a company's sign such as "A001", or a "/" followed by a
    // free name. In "A001/name" the sign decides and the name is ignored.
    std::string companies = "";
    std::string partner = "";
    std::string members = "Writer";
    std::string date = "2024/03/05";
    std::string start = "";
    std::string end = "";
    std::string note = "";
    std::string isPrivate = "";
    std::string notify = "";

    // The order here is the column order of the file with Partner and Time on. The form item's
    // column lies between the times and the private mark, so a new field must be put in at its
    // column's place.
    std::vector<std::string> Row() const
    {
        return {subject, writer, group, written, companies, partner, members, date, start, end, note, isPrivate,
                notify};
    }
};

class ReportCsvImportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // The two names Sato and SATO differ in case only. Names are compared without regard to
        // case, so "sato" fits both and cannot be resolved.
        third = NewUser("Third");
        sato1 = NewUser("Sato");
        sato2 = NewUser("SATO");
        ASSERT_TRUE(main.Commit(0));
        // Three companies by id: 7 can be used, 9 has a name and a sign but may not be read, and
        // 11 is readable but has an empty name. The last text is the sign by which a row names the
        // company.
        companies.companies[7] = {true, {}, "Acme Tokyo", {}, 0, "A001"};
        companies.companies[9] = {false, {}, "Hidden Works", {}, 0, "B002"};
        companies.companies[11] = {true, {}, "", {}, 0, "C003"};
        // The id of the text item. The tests read a report's value for the "Notes" column with it.
        note = AddFormItem(ReportArgs{{"Type", "Text"}, {"Name", "Notes"}, {"Cols", "20"}, {"Rows", "3"}});
        // A file item has no column.
        AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
        // What a row looks up exists, so that a refused row has nothing to
        // make.
        GetReports();
        GetReportCalendar();
        // The store starts without open changes, so a change found later was made by the import.
        ASSERT_TRUE(report.Commit(0));
    }

    std::string WriteCsv(const Rows& rows, const char* python)
    {
        // Each call writes over the same file, so a test must be done with one file before it
        // makes the next.
        const std::string file = scratch / "import.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, file, python));
        return file;
    }

    static int32_t ReportCount() { return InterfaceOf<HCollection>(GetReports())->GetCount(); }
    // The reports of that subject, in id order.
    static std::vector<HReport*> ReportsNamed(const std::string& subject)
    {
        std::vector<HReport*> found;
        for (HIterator* it = InterfaceOf<HCollection>(GetReports())->GetIterator(); it->HasNext();) {
            auto* made = dynamic_cast<HReport*>(it->GetNext());
            if (made && Text(made, "Subject") == subject)
                found.push_back(made);
        }
        return found;
    }
    // A property without text gives a null pointer, from which a std::string must not be made.
    // Missing and empty text therefore compare as equal.
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    // Pairs of company id and stored name, in list order. A company entered by a free name has the
    // id 0.
    static std::vector<std::pair<uint32_t, std::string>> CompanyEntries(HObject* made)
    {
        std::vector<std::pair<uint32_t, std::string>> entries;
        auto* list = InterfaceOf<HCollection>(made->GetObject("Companies"));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* entry = it->GetNext();
            entries.emplace_back(entry->GetProperty("CID")->GetDWord(), Text(entry, "Name"));
        }
        return entries;
    }
    static std::vector<uint32_t> MemberIDs(HObject* made)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(made->GetObject("Members"));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
        return ids;
    }
    static bool Dated(HReport* made, const HDate& date)
    {
        return GetReportCalendar()->Exists(HValue().SetDate(date), made->GetID()) != 0;
    }
    // The sum of the links added to all companies. Comparing it before and after a row shows
    // whether the row touched any of them.
    int Links() const
    {
        int added = 0;
        for (const auto& [id, company] : companies.companies)
            added += company.added;
        return added;
    }
    // Setting "Authorize" ends the open mode, in which everybody manages reports, and from then on
    // the list counts. The commit keeps these changes from being taken for those of the import
    // that follows.
    void ListManagers(std::vector<HTarget*> managers)
    {
        HTarget* root = GetReportRoot();
        root->SetProperty("Authorize", 1);
        auto* list = InterfaceOf<HVector>(GetChildObject(root, "Managers", IFACE_VECTOR, "Items"));
        for (HTarget* manager : managers)
            list->Add(IdValue(manager->GetID()));
        ASSERT_TRUE(report.Commit(0));
    }
    // Gives the form in which the writer column takes an id, such as "#12". The same digits
    // without the "#" would be read as a name.
    static std::string Id(HObject* user) { return "#" + std::to_string(user->GetID()); }

    FakeCompanies companies;
    HTarget* third = nullptr;
    HTarget* sato1 = nullptr;
    HTarget* sato2 = nullptr;
    uint32_t note = 0;
};

// Takes the set-up and helpers of the import tests and adds the encoding as a parameter, so the
// same rows run once for each encoding.
class ReportCsvFileTest : public ReportCsvImportTest, public ::testing::WithParamInterface<CsvFileEncoding> {};

}  // namespace

// Good and bad rows are mixed in one file, so that the bad ones are seen to be skipped and
// reported while the rows after them are still imported.
TEST_P(ReportCsvFileTest, FileImportsWholeRowsAndReportsBadOnesByLine)
{
    // The written time in the file is local time. In Tokyo 09:30 on 2024/03/05 is 00:30 UTC, which
    // is the 1709598600 expected below; another zone would give another number.
    ScopedTimeZone tokyo("Asia/Tokyo");
    RowFields good;
    good.subject = "訪問報告";
    good.group = "営業一課";
    good.written = "2024/03/05 09:30";
    // Blanks around an entry go, those beside the "/" stay.
    good.companies = " A001 ;/山田 商店;; / 鈴木 ";
    good.partner = "田中様";
    // Names are found in spite of blanks and case, and "nobody", who is no user, is left out
    // without refusing the row.
    good.members = "Writer; second ;nobody";
    good.start = "9:00";
    good.end = "10:30";
    good.note = "一行目\n二行目";
    good.notify = "Third";
    RowFields own = RowFields{};
    own.subject = "自分宛";
    own.writer = Id(writer);
    own.companies = "A001/別名";
    // A filled column is enough to make the report private; the text has no fixed form.
    own.isPrivate = "x";
    // Takes the fields by value, so each call changes one column of a copy and leaves the good row
    // as it is.
    const auto with = [](RowFields fields, std::string RowFields::*field, const char* text) {
        fields.*field = text;
        return fields.Row();
    };
    // The heading is row 1 and the good row is row 2. The last row ends after the members, so its
    // date is missing and it is refused in the same way as one with an empty date.
    const Rows rows = {
        {"件名", "作成者", "グループ", "作成日時", "会社", "相手", "参加者", "日付", "開始", "終了", "備考", "非公開",
         "通知"},
        good.Row(),
        with(good, &RowFields::subject, "  "),
        with(good, &RowFields::date, "2024/02/30"),
        with(good, &RowFields::start, "25:00"),
        with(good, &RowFields::companies, "A001;Z999"),
        with(good, &RowFields::members, " ; "),
        with(good, &RowFields::writer, "sato"),
        with(good, &RowFields::writer, "外部 太郎"),
        own.Row(),
        {"短い行", "Writer", "", "", "", "", "Writer"},
    };
    const std::string file = WriteCsv(rows, GetParam().python);
    const std::vector<std::string> actionsBefore = system.actions.actions;
    const int32_t before = ReportCount();

    // The numbers count rows, not lines of text: the note of row 2 contains a line break, and yet
    // the row after it is reported as 3.
    EXPECT_EQ(FailurePairs(ImportReportCsv(file.c_str(), GetParam().encoding, true)),
              (Failures{{3, 10204}, {4, 10401}, {5, 10404}, {6, 16712}, {7, 10204}, {8, 10201}, {9, 10103},
                        {11, 10401}}));
    EXPECT_EQ(ReportCount(), before + 2);
    EXPECT_EQ(system.actions.actions, actionsBefore);

    const std::vector<HReport*> visits = ReportsNamed("訪問報告");
    ASSERT_EQ(visits.size(), 1u);
    HReport* visit = visits[0];
    EXPECT_EQ(visit->GetProperty("UID")->GetDWord(), writer->GetID());
    EXPECT_EQ(Text(visit, "Creator"), "Writer");
    EXPECT_EQ(Text(visit, "Group"), "営業一課");
    EXPECT_EQ(visit->GetProperty("CTime")->GetTimeStamp(), 1709598600);
    EXPECT_EQ(visit->GetProperty("MTime")->GetTimeStamp(), 1709598600);
    EXPECT_EQ(Text(visit, "Partner"), "田中様");
    EXPECT_EQ(visit->GetProperty("SetTime")->GetTime()->Compare(HTime{9, 0, 0, 0}), 0);
    EXPECT_EQ(visit->GetProperty("EndTime")->GetTime()->Compare(HTime{10, 30, 0, 0}), 0);
    EXPECT_STREQ(visit->GetValue(note)->GetString(), "一行目\n二行目");
    EXPECT_TRUE(visit->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(MemberIDs(visit), (std::vector<uint32_t>{writer->GetID(), second->GetID()}));
    EXPECT_EQ(Ids(visit, "Notify"), (std::vector<uint32_t>{third->GetID()}));
    // The entry between the two ";" is empty and skipped. The blank after "/" stays in the last
    // name, while the one at the end of the list is cut off.
    EXPECT_EQ(CompanyEntries(visit), (std::vector<std::pair<uint32_t, std::string>>{
                                         {7, "Acme Tokyo"}, {0, "山田 商店"}, {0, " 鈴木"}}));
    EXPECT_TRUE(Dated(visit, HDate{2024, 3, 5}));
    // Only the whole rows reached the company's list.
    EXPECT_EQ(companies.companies[7].added, 2);
    EXPECT_EQ(companies.companies[7].reports.count(static_cast<int32_t>(visit->GetID())), 1u);
    // The report is in the writer's sent list for both rows. Second gets the first one as a member
    // and Third gets it through the notify column.
    EXPECT_EQ(Related(writer, "Sent").size(), 2u);
    EXPECT_EQ(Received(second), (std::vector<uint32_t>{visit->GetID()}));
    EXPECT_EQ(Received(third), (std::vector<uint32_t>{visit->GetID()}));
    EXPECT_TRUE(Received(sato1).empty());

    const std::vector<HReport*> owns = ReportsNamed("自分宛");
    ASSERT_EQ(owns.size(), 1u);
    EXPECT_EQ(owns[0]->GetProperty("UID")->GetDWord(), writer->GetID());
    EXPECT_EQ(Text(owns[0], "Creator"), "Writer");
    EXPECT_FALSE(owns[0]->GetProperty("Private")->IsEmpty());
    // Without a written time the stamps stay empty.
    EXPECT_TRUE(owns[0]->GetProperty("CTime")->IsEmpty());
    // The row said "A001/別名", but the name stored is the company's own.
    EXPECT_EQ(CompanyEntries(owns[0]), (std::vector<std::pair<uint32_t, std::string>>{{7, "Acme Tokyo"}}));
}

// The names made here appear in the test output, so a failure tells which encoding it was.
INSTANTIATE_TEST_SUITE_P(Encodings, ReportCsvFileTest, ::testing::ValuesIn(kCsvFileEncodings),
                         [](const auto& info) { return CsvEncodingName(info.param); });

// Every refused row, called without the savepoint of the file import:
// nothing of the report is written before the row's checks are through.
TEST_F(ReportCsvImportTest, RefusedRowsWriteNothing)
{
    // Makes the text item required so that an empty note can be one of the refused cases.
    ModifyFormItem(note, ReportArgs{{"Name", "Notes"}, {"Cols", "20"}, {"Rows", "3"}, {"Necessary", "1"}});
    const auto with = [](std::string RowFields::*field, const std::string& text) {
        RowFields fields;
        // The note is filled before the field under test is set. The other cases then fail for
        // their own reason alone, and the case that empties the note still can.
        fields.note = "メモ";
        fields.*field = text;
        return fields.Row();
    };
    const struct {
        const char* what;
        std::vector<std::string> row;
        int code;
    } cases[] = {
        {"no subject", with(&RowFields::subject, ""), 10204},
        {"no date", with(&RowFields::date, ""), 10401},
        {"month 13", with(&RowFields::date, "2024/13/01"), 10401},
        {"minute 75", with(&RowFields::start, "9:75"), 10404},
        {"a word for a time", with(&RowFields::end, "noon"), 10404},
        {"unknown sign", with(&RowFields::companies, "/名前だけ;Z999"), 16712},
        {"sign of an unreadable company", with(&RowFields::companies, "B002"), 16712},
        {"a company without a name", with(&RowFields::companies, "A001;/"), 10204},
        {"a company whose name is empty", with(&RowFields::companies, "C003"), 10204},
        {"no member", with(&RowFields::members, ""), 10204},
        {"only separators", with(&RowFields::members, ";;"), 10204},
        {"a writer name of two users", with(&RowFields::writer, "Sato"), 10201},
        {"another user as writer", with(&RowFields::writer, "Second"), 10103},
        {"another user's id as writer", with(&RowFields::writer, Id(second)), 10103},
        {"an unknown writer", with(&RowFields::writer, "Nobody"), 10103},
        {"required item empty", with(&RowFields::note, ""), 10204},
    };
    for (const auto& c : cases) {
        // Starts each case without open changes, so that HasChanges below speaks for this row
        // alone.
        ASSERT_TRUE(report.Commit(0));
        const int links = Links();
        const size_t actions = system.actions.actions.size();
        // A row's refusal comes back as the returned code, and 0 means that the report was made.
        EXPECT_EQ(ImportReportRow(c.row), c.code) << c.what;
        EXPECT_FALSE(report.HasChanges()) << c.what;
        EXPECT_EQ(Links(), links) << c.what;
        EXPECT_EQ(system.actions.actions.size(), actions) << c.what;
    }
    EXPECT_EQ(ReportCount(), 0);
    // The same row made right is taken.
    EXPECT_EQ(ImportReportRow(with(&RowFields::companies, "A001;/名前だけ")), 0);
    EXPECT_EQ(ReportCount(), 1);
}

// A column that is switched off is absent from the row, not empty, so everything behind it moves
// forward: 13 columns with both on, 12 without Partner, 11 without Time and 10 without either.
TEST_F(ReportCsvImportTest, PartnerAndTimeColumnsExistOnlyWhileSwitchedOn)
{
    const struct {
        bool partnerOff;
        bool timeOff;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SetFixedItem("Partner", c.partnerOff, false);
        SetFixedItem("Time", c.timeOff, false);
        const std::string subject = "配置" + std::to_string(c.partnerOff) + std::to_string(c.timeOff);
        // The first five columns are there in every layout. The rest is appended piece by piece in
        // column order.
        std::vector<std::string> row = {subject, "Writer", "", "", ""};
        if (!c.partnerOff)
            row.push_back("相手");
        row.insert(row.end(), {"Writer", "2024/04/01"});
        if (!c.timeOff)
            row.insert(row.end(), {"8:15", "24:00"});
        row.insert(row.end(), {"値", "", "Third"});
        EXPECT_EQ(ImportReportRow(row), 0) << subject;
        const std::vector<HReport*> made = ReportsNamed(subject);
        ASSERT_EQ(made.size(), 1u) << subject;
        EXPECT_EQ(Text(made[0], "Partner"), c.partnerOff ? "" : "相手") << subject;
        // With Time off the report must have no start time. A wrong offset would take it from the
        // text that follows.
        EXPECT_EQ(made[0]->GetProperty("SetTime")->GetTime()->Compare(c.timeOff ? HTime::None() : HTime{8, 15, 0, 0}),
                  0)
            << subject;
        EXPECT_TRUE(Dated(made[0], HDate{2024, 4, 1})) << subject;
        // The item, the private mark and the notify list stand behind the optional columns, so
        // they come out right only if the offsets were counted for this layout.
        EXPECT_STREQ(made[0]->GetValue(note)->GetString(), "値") << subject;
        EXPECT_TRUE(made[0]->GetProperty("Private")->IsEmpty()) << subject;
        EXPECT_EQ(Ids(made[0], "Notify"), (std::vector<uint32_t>{third->GetID()})) << subject;
    }
}

TEST_F(ReportCsvImportTest, TheWriterIsAnIdOrAnUnambiguousName)
{
    // Other users could write in their own name alone and would get 10103 for most of these rows.
    AsAdmin();
    const struct {
        std::string writer;
        uint32_t id;
        std::string creator;
        int code;
    } cases[] = {
        {"second", second->GetID(), "second", 0},
        {Id(second), second->GetID(), "Second", 0},
        {"Nobody Known", 0, "Nobody Known", 0},
        {"", 0, "", 0},
        {"#99999", 0, "#99999", 0},
        {"#" + std::to_string(second->GetID()) + "x", 0, "#" + std::to_string(second->GetID()) + "x", 0},
        {Id(sato2), sato2->GetID(), "SATO", 0},
        {"sato", 0, "", 10201},
    };
    // Counts the imported rows and numbers their subjects, so that each report can be found by its
    // own subject.
    int made = 0;
    for (const auto& c : cases) {
        RowFields fields;
        fields.subject = "書き手" + std::to_string(made);
        fields.writer = c.writer;
        EXPECT_EQ(ImportReportRow(fields.Row()), c.code) << c.writer;
        if (c.code != 0)
            continue;
        const std::vector<HReport*> found = ReportsNamed(fields.subject);
        ASSERT_EQ(found.size(), 1u) << c.writer;
        EXPECT_EQ(found[0]->GetProperty("UID")->GetDWord(), c.id) << c.writer;
        EXPECT_EQ(Text(found[0], "Creator"), c.creator) << c.writer;
        EXPECT_EQ(Text(found[0], "Modifier"), c.creator) << c.writer;
        ++made;
    }
}

// The limit is no fault of a single row. It ends the whole import with an exception instead of
// being added to the list of failures.
TEST_F(ReportCsvImportTest, TheReportLimitEndsTheRun)
{
    RowFields good;
    good.companies = "A001";
    RowFields bad = good;
    bad.subject = "";
    const std::string file = WriteCsv({good.Row(), bad.Row(), good.Row()}, "utf-8");
    system.reportLimit = 1;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ImportReportCsv(file.c_str(), "", false); }), 16723);
    // The row imported before the limit was reached stays, together with its company link.
    EXPECT_EQ(ReportCount(), 1);
    EXPECT_EQ(companies.companies[7].added, 1);
}

// Who may import, and whose name a row may write in: the store is left as
// it was after each refusal (Code checks it).
TEST_F(ReportCsvImportTest, ImportingIsForManagersAndOthersNamesForListedOnes)
{
    RowFields own;
    RowFields foreign;
    foreign.writer = "Second";
    const std::string file = WriteCsv({own.Row(), foreign.Row()}, "utf-8");
    // This file is not written. A user without the right must get his own code for it, which means
    // that the right is checked before the file is opened.
    const std::string missing = scratch / "missing.csv";
    // The inner function keeps its own copy of the path, because it runs after the reference
    // passed in here is gone.
    auto import = [](const std::string& path) {
        return [path] { ImportReportCsv(path.c_str(), "", false); };
    };
    // Open mode: everybody manages, but only the administrator writes in
    // another's name.
    As(nullptr);
    EXPECT_EQ(Code(import(missing)), 10102);
    As(writer);
    // The row in the user's own name is imported although the second one is refused, so this run
    // adds one report.
    EXPECT_EQ(FailurePairs(ImportReportCsv(file.c_str(), "", false)), (Failures{{2, 10103}}));
    AsAdmin();
    EXPECT_EQ(FailurePairs(ImportReportCsv(file.c_str(), "", false)), Failures{});
    // Listed managers only: a refusal comes before the missing file would
    // be noticed.
    ListManagers({third});
    As(writer);
    EXPECT_EQ(Code(import(missing)), 16701);
    As(third);
    EXPECT_EQ(FailurePairs(ImportReportCsv(file.c_str(), "", false)), Failures{});
    // One report from the writer's run and two each from the administrator's and Third's.
    EXPECT_EQ(ReportCount(), 5);
    // Each import that was let through wrote both rows in their writers'
    // names.
    int bySecond = 0;
    for (HReport* made : ReportsNamed("訪問"))
        bySecond += made->GetProperty("UID")->GetDWord() == second->GetID();
    // The writer's attempt in second's name was refused, so two of the three runs count.
    EXPECT_EQ(bySecond, 2);
}
