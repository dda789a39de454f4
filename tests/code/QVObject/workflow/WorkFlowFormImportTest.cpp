// The form import from files written by Python's csv module in cp932 and
// UTF-8: each of the four layouts against the form it must give (settings,
// route and items, described as text), the layouts' edge cases, the export
// read back, files with bad rows (the import fails whole and the store
// stays as it was, also when the request commits) and who may import.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QVObject/workflow/WorkFlowFormExport.h"
#include "QVObject/workflow/WorkFlowFormImport.h"
#include "ScopedTimeZone.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "common/PythonCsvFile.h"
#include "common/StoreSnapshot.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Failures = std::vector<std::pair<int32_t, int>>;

// Puts a letter for the value's type before the value, so that an expected line fixes both: 1200
// stored as an integer gives "i1200", 2500.5 gives "r2500.5" and the text 1.5 gives "s1.5". Reals
// go through %g and so show six significant digits at most.
std::string Show(const HValue& value)
{
    char text[64];
    switch (value.GetTag()) {
    case HValue::kInteger:
        return "i" + std::to_string(value.GetInt());
    case HValue::kReal:
        std::snprintf(text, sizeof text, "r%g", value.GetDouble());
        return text;
    case HValue::kTimeStamp:
        return "t" + std::to_string(value.GetTimeStamp());
    case HValue::kDate: {
        const HDate* date = value.GetDate();
        std::snprintf(text, sizeof text, "d%d/%d/%d", date->year, date->month, date->day);
        return text;
    }
    default:
        return std::string("s") + value.GetString();
    }
}

std::vector<HObject*> Members(HObject* owner, const char* name)
{
    // Collected into a vector in list order. A missing list gives an empty vector, so callers can
    // loop without asking whether the object has one.
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(owner->GetObject(name));
    for (HIterator* each = list ? list->GetIterator() : nullptr; each && each->HasNext();)
        if (HObject* member = each->GetNext())
            members.push_back(member);
    return members;
}

// The name of the form item of that id, or "0".
std::string ItemName(HObject* form, uint32_t id)
{
    // An id that matches no item gives "0", the same as a stored 0. A reference that was dropped
    // on import therefore shows as 0 in the expected lines.
    for (HObject* item : Members(form, "Items"))
        if (item->GetID() == id)
            return item->GetProperty("Name")->GetString();
    return "0";
}

void AddProperties(std::string& line, HObject* object, std::initializer_list<const char*> names)
{
    // Unset properties are left out, so a name missing from an expected line also asserts that the
    // import did not set it. The order is that of the names passed in, not that of the store.
    for (const char* name : names)
        if (!object->GetProperty(name)->IsEmpty())
            line += std::string(" ") + name + "=" + Show(*object->GetProperty(name));
}

void AddList(std::string& line, HObject* object, const char* name, const std::function<std::string(int32_t)>& show)
{
    // No vector adds nothing, while an empty one would show as "[]". The callback gets the
    // position rather than the value because choices are texts and sum terms are ids that need a
    // name.
    auto* list = InterfaceOf<HVector>(object->GetObject(name));
    if (!list)
        return;
    line += std::string(" ") + name + "=[";
    for (int32_t i = 0; i < list->GetCount(); ++i)
        line += (i ? "," : "") + show(i);
    line += "]";
}

// The form as lines: its settings and folder, each step with its default
// handlers (user names), each item with its settings (references by name).
std::vector<std::string> Describe(HObject* form, const std::vector<HTarget*>& people)
{
    std::vector<std::string> lines;
    std::string head = "form";
    AddProperties(head, form,
                  {"Name", "Explain", "Detail", "MakeUID", "MakeTime", "RenewUID", "TimeStamp", "SubjectDefault",
                   "SubjectComment", "SubjectNecessary"});
    HObject* folder = InterfaceOf<HTarget>(form)->GetRelation("Folder", RELATION_LIST_LINK, nullptr);
    head += std::string(" folder=") + (folder ? folder->GetProperty("Name")->GetString() : "-");
    lines.push_back(head);
    for (HObject* step : Members(form, "Titles")) {
        std::string line = "step";
        AddProperties(line, step, {"Name", "Decision", "ParallelType", "ForceUseDefault"});
        // One entry for each member of the step, ended by ";". "by=0;" is thus a handler place
        // with no user of the test in it, and "by=" a step without any place.
        line += " by=";
        for (HObject* member : Members(step, "Members")) {
            const uint32_t id = member->GetProperty("Default")->GetDWord();
            std::string who = "0";
            for (HTarget* person : people)
                if (person->GetID() == id)
                    who = person->GetProperty("Name")->GetString();
            line += who + ";";
        }
        lines.push_back(line);
    }
    for (HObject* item : Members(form, "Items")) {
        std::string line = "item";
        AddProperties(line, item,
                      {"Type", "Name", "Size", "Cols", "Rows", "Current", "Default", "Comment", "Necessary", "Unit",
                       "Pos", "Decimal", "CalcType", "Number1", "Operator", "Number2", "Right", "Hidden",
                       "SearchType", "Follow", "Separator"});
        // Operands are shown by item name because ids differ from one import to the next; with
        // names the same form imported twice gives equal lines.
        for (const char* operand : {"Operand1", "Operand2"})
            if (!item->GetProperty(operand)->IsEmpty())
                line += std::string(" ") + operand + "=" + ItemName(form, item->GetProperty(operand)->GetDWord());
        auto* choices = InterfaceOf<HVector>(item->GetObject("Items"));
        // `choices` may be null for items without a list; AddList then returns before it calls
        // this function, so the pointer is not used.
        AddList(line, item, "Items", [&](int32_t i) { return std::string(choices->GetAt(i)->GetString()); });
        auto* terms = InterfaceOf<HVector>(item->GetObject("SumTerms"));
        AddList(line, item, "SumTerms", [&](int32_t i) { return ItemName(form, terms->GetAt(i)->GetDWord()); });
        lines.push_back(line);
    }
    return lines;
}

class WorkFlowFormImport : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(4);  // U1 manages Mine, U2 manages nothing, U3 manages Other
        ASSERT_TRUE(main.Commit(0));
        SetRootManagers({people[0], people[2]});
        mineID = NewFolder("総務", {people[0]})->GetID();
        NewFolder("Other", {people[2]});
        // A failed import reloads the store, so the folders have to be committed to survive it.
        // For the same reason only the folder's id is kept and not a pointer.
        ASSERT_TRUE(workflow.Commit(0));
        As(people[0]);
    }
    // Places count from 1 to match the names U1 to U4: Uid(1) is people[0].
    std::string Uid(int place) const { return std::to_string(people[place - 1]->GetID()); }
    // The rows written by Python in its encoding and imported; the form, or
    // null with the thrown code and the failed rows.
    HTarget* Import(const Rows& rows, const char* python = "utf-8", const char* encoding = "")
    {
        const std::string file = scratch / "form.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, file, python));
        // Reset for each import, so that a test cannot read the failed rows of the one before.
        failures.clear();
        code = -1;
        std::vector<HCsvRowFailure> failed;
        HTarget* form = nullptr;
        // ThrownCode gives -1 when nothing is thrown. When the import throws, the assignment does
        // not take place and the form stays null, which is how the tests recognise a failure.
        code = ThrownCode<HToolsException>([&] { form = ImportWorkFlowForm(file.c_str(), encoding, failed); });
        for (const HCsvRowFailure& failure : failed)
            failures.emplace_back(failure.row, failure.code);
        return form;
    }
    // "{U1}" ... "{U4}" in the lines become the users' ids.
    std::vector<std::string> WithIds(std::vector<std::string> lines) const
    {
        for (std::string& line : lines)
            for (int place = 1; place <= 4; ++place)
                for (size_t at; (at = line.find("{U" + std::to_string(place) + "}")) != std::string::npos;)
                    line.replace(at, 4, Uid(place));
        return lines;
    }
    int32_t FormCount() { return InterfaceOf<HCollection>(GetForms())->GetCount(); }

    // The forms in the folder the file names. A failed import reloads the
    // store, so the folder is looked up again.
    size_t InFolder()
    {
        return static_cast<size_t>(
            InterfaceOf<HCollection>(FindFolder(mineID)->GetRelation("Forms", RELATION_LIST, nullptr))->GetCount());
    }

    uint32_t mineID = 0;
    int code = -1;
    Failures failures;
};

// The rows come from a function because they contain user ids that exist only after SetUp. The
// expected lines can be plain text, as WithIds fills in their placeholders later.
struct Layout {
    const char* name;
    std::function<Rows(const WorkFlowFormImport&)> rows;
    std::vector<std::string> expected;
};

// Times in the file carry no zone and are read as local time, so a test that expects these numbers
// must set Asia/Tokyo first: 09:30 there is 00:30 UTC. The first text has no seconds, which count
// as 0.
const std::string kMadeAt = "2024/04/01 09:30";       // 1711931400 in Tokyo
const std::string kRenewedAt = "2024/04/02 10:00:05";  // 1712019605

// Each entry gives the rows of one layout and the form they must become. The layouts differ in
// their header, in how the route is written and in which columns an item has, so a change to the
// reading of one should be checked against the other three.
std::vector<Layout> Layouts()
{
    // In version 9 a step row holds name, rule code, force flag and handlers. Code 2 sets
    // Decision, 1 gives ParallelType 1, 4 gives 2, and both 3 and 7 give 4. The unknown user 9999
    // is dropped, while a handler of 0 stays as an empty place. The form name loses the blanks
    // around it.
    return {
        {"version 9",
         [](const WorkFlowFormImport& t) {
             // An item row starts with the id that later rows use to refer to it: the sum of 19,
             // 20 and 99 becomes 金額, 日当 and 0, since no item has the number 99. An item may leave
             // the id empty, as 添付 does. For Radio and Select a count tells where the choices end
             // and the next columns begin: "2", 普通, グリーン, then 普通 as default. 1200.00 is stored as
             // an integer, 2500.5 as a real.
             return Rows{
                 {"Tarvex Quaden WorkFlow 9", "", ""},
                 {"  出張申請 ", "総務", "出張の申請", "メモ", t.Uid(2), kMadeAt, t.Uid(3), kRenewedAt},
                 {"件名の既定", "件名の説明", "1"},
                 {"課長", "0", "1", t.Uid(1), "9999"},
                 {"部長", "2", "0", t.Uid(2), t.Uid(3)},
                 {"並列", "1", "1", "0"},
                 {"グループ", "4", "0"},
                 {"確認", "3", "1", t.Uid(4)},
                 {"その他", "7", "0"},
                 {"[Items]", "", ""},
                 {"11", "行き先", "String", "30", "東京", "どこへ", "1", "", "、"},
                 {"12", "理由", "Text", "40", "5", "既定", "", "", "1", ""},
                 {"13", "出発日", "Date", "0", "2024/5/6", "出発", "1", "1"},
                 {"14", "当日", "Date", "1", "", "今日"},
                 {"15", "宿泊", "Boolean", "1", "泊まる"},
                 {"16", "手段", "Radio", "3", "電車", "バス", "車", "選んで"},
                 {"17", "等級", "Select", "2", "普通", "グリーン", "普通", "等級", "1"},
                 {"", "添付", "file", "領収書", "1"},
                 {"19", "金額", "Number", "1200.00", "円", "1", "金額", "1", "1"},
                 {"20", "日当", "Number", "2500.5"},
                 {"21", "合計", "Calculation", "円", "", "1", "合計", "Sum", "3", "19", "20", "99", "1"},
                 {"22", "税", "Calculation", "円", "1", "2", "", "operation", "21", "", "*", "", "0.1", "", "1"},
                 {"23", "経路", "RouteSearch", "2", "円", "1", "経路", "1"},
             };
         },
         {"form Name=s出張申請 Explain=s出張の申請 Detail=sメモ MakeUID=i{U2} MakeTime=t1711931400 RenewUID=i{U3} "
          "TimeStamp=t1712019605 SubjectDefault=s件名の既定 SubjectComment=s件名の説明 SubjectNecessary=i1 "
          "folder=総務",
          "step Name=s課長 Decision=i0 ParallelType=i0 ForceUseDefault=i1 by=U1;",
          "step Name=s部長 Decision=i1 ParallelType=i0 ForceUseDefault=i0 by=U2;U3;",
          "step Name=s並列 Decision=i0 ParallelType=i1 ForceUseDefault=i0 by=0;",
          "step Name=sグループ Decision=i0 ParallelType=i2 ForceUseDefault=i0 by=",
          "step Name=s確認 Decision=i0 ParallelType=i4 ForceUseDefault=i1 by=U4;",
          "step Name=sその他 Decision=i0 ParallelType=i4 ForceUseDefault=i0 by=",
          "item Type=sString Name=s行き先 Size=i30 Default=s東京 Comment=sどこへ Necessary=i1 Separator=s、",
          "item Type=sText Name=s理由 Cols=i40 Rows=i5 Default=s既定 Follow=i1",
          "item Type=sDate Name=s出発日 Current=i0 Default=d2024/5/6 Comment=s出発 Necessary=i1 Follow=i1",
          "item Type=sDate Name=s当日 Current=i1 Comment=s今日",
          "item Type=sBoolean Name=s宿泊 Default=i1 Comment=s泊まる",
          "item Type=sRadio Name=s手段 Comment=s選んで Items=[電車,バス,車]",
          "item Type=sSelect Name=s等級 Default=s普通 Comment=s等級 Necessary=i1 Items=[普通,グリーン]",
          "item Type=sfile Name=s添付 Comment=s領収書 Necessary=i1",
          "item Type=sNumber Name=s金額 Default=i1200 Comment=s金額 Necessary=i1 Unit=s円 Pos=i1 Right=i1",
          "item Type=sNumber Name=s日当 Default=r2500.5",
          "item Type=sCalculation Name=s合計 Comment=s合計 Unit=s円 Decimal=i1 CalcType=sSum Right=i1 "
          "SumTerms=[金額,日当,0]",
          "item Type=sCalculation Name=s税 Unit=s円 Pos=i1 Decimal=i2 CalcType=soperation Operator=s* Number2=r0.1 "
          "Hidden=i1 Operand1=合計",
          "item Type=sRouteSearch Name=s経路 Comment=s経路 Necessary=i1 Unit=s円 Pos=i1 SearchType=i2"}},
        {"version 5",
         [](const WorkFlowFormImport& t) {
             // Version 5 has no force flag, so handlers start in the third column. The second step
             // with code 2 gets no Decision, and after the step with code 4 the next one also has
             // ParallelType 4. Month 13 leaves MakeTime unset, and the folder stays empty because
             // the importing user does not manage Other. A date has no column for Current: a given
             // date means 0, an empty one 1. The sum names its own id, 4, which gives 0.
             return Rows{
                 {"Tarvex QV WorkFlow"},
                 {"旧様式", "Other", "説明", "", "7", "2024/13/01 09:30", "x"},
                 {"件名"},
                 {"一次", "2", t.Uid(1), "0"},
                 {"二次", "2", t.Uid(2)},
                 {"並列", "4"},
                 {"後", "0", t.Uid(3)},
                 {"[Items]"},
                 {"1", "日付", "Date", "2024/2/29", "注"},
                 {"2", "空日付", "Date", ""},
                 {"3", "選択", "Select", "1", "甲", "甲"},
                 {"4", "計", "Calculation", "", "", "7", "", "SUM", "1", "4"},
             };
         },
         {"form Name=s旧様式 Explain=s説明 MakeUID=i7 RenewUID=i0 SubjectDefault=s件名 folder=-",
          "step Name=s一次 Decision=i1 ParallelType=i0 by=U1;0;", "step Name=s二次 Decision=i0 ParallelType=i0 by=U2;",
          "step Name=s並列 Decision=i0 ParallelType=i4 by=", "step Name=s後 Decision=i0 ParallelType=i4 by=U3;",
          "item Type=sDate Name=s日付 Current=i0 Default=d2024/2/29 Comment=s注",
          "item Type=sDate Name=s空日付 Current=i1", "item Type=sSelect Name=s選択 Default=s甲 Items=[甲]",
          "item Type=sCalculation Name=s計 Decimal=i0 CalcType=sSUM SumTerms=[0]"}},
        {"version 6",
         [](const WorkFlowFormImport& t) {
             // Version 6 has the Current column for dates, here 2 with a date beside it. The
             // operation row reads as first operand, first number, operator, second operand,
             // second number: empty, 3, +, 5, x. Item 5 resolves to 日. The texts 1.5 and x are not
             // whole or numeric as expected for their columns and are kept as text.
             return Rows{
                 {"Tarvex Quaden WorkFlow 6.5"},
                 {"六", "", "", "", "", "", "", ""},
                 {},
                 {"決裁", "2", t.Uid(4)},
                 {"[Items]", ""},
                 {"5", "日", "Date", "2", "2024/1/31", "c"},
                 {"6", "演算", "Calculation", "", "", "1.5", "", "Operation", "", "3", "+", "5", "x"},
             };
         },
         {"form Name=s六 MakeUID=i0 RenewUID=i0 folder=-",
          "step Name=s決裁 Decision=i1 ParallelType=i0 by=U4;",
          "item Type=sDate Name=s日 Current=i2 Default=d2024/1/31 Comment=sc",
          "item Type=sCalculation Name=s演算 Decimal=s1.5 CalcType=sOperation Number1=i3 Operator=s+ Number2=sx "
          "Operand2=日"}},
        {"version 4",
         [](const WorkFlowFormImport& t) {
             // Version 4 has neither header nor marker row. The first row is the form and the
             // second the whole route as pairs of name and user: 甲 with U2, an unnamed pair that
             // is dropped, and 乙 with 0. Items follow at once from the third row. A calculation
             // has no column for decimals, so Decimal is 0, and "12,5" is no number and leaves the
             // default unset.
             return Rows{
                 {"四", "総務", "古い", t.Uid(1), kMadeAt, "", ""},
                 {"甲", t.Uid(2), "", "9", "乙", "0"},
                 {"1", "数", "Number", "12,5"},
                 {"2", "選", "Select", "2", "A", "B", "注"},
                 {"3", "計", "Calculation", "", "1", "注", "Operation", "1", "", "-", "", "2"},
                 {"4", "日", "Date", "2024/3/3"},
             };
         },
         {"form Name=s四 Explain=s古い MakeUID=i{U1} MakeTime=t1711931400 RenewUID=i0 folder=総務",
          "step Name=s甲 Decision=i0 ParallelType=i0 by=U2;", "step Name=s乙 Decision=i1 ParallelType=i0 by=0;",
          "item Type=sNumber Name=s数", "item Type=sSelect Name=s選 Comment=s注 Items=[A,B]",
          "item Type=sCalculation Name=s計 Comment=s注 Pos=i1 Decimal=i0 CalcType=sOperation Operator=s- Number2=i2 "
          "Operand1=数",
          "item Type=sDate Name=s日 Current=i0 Default=d2024/3/3"}},
    };
}

TEST_F(WorkFlowFormImport, EachLayoutGivesItsForm)
{
    ScopedTimeZone zone("Asia/Tokyo");
    // The same rows must give the same form in each encoding. utf-8-sig puts a byte order mark
    // before the first field; if it were taken as text, the header would not be recognised and a
    // version 4 form name would be wrong.
    const struct {
        const char* python;
        const char* encoding;
    } encodings[] = {{"cp932", "Shift_JIS"}, {"utf-8", ""}, {"utf-8-sig", ""}};
    for (const Layout& layout : Layouts()) {
        for (const auto& e : encodings) {
            SCOPED_TRACE(std::string(layout.name) + " in " + e.python);
            // Forms from earlier rounds stay in the store, so the count is compared with the one
            // just before the import.
            const int32_t before = FormCount();
            HTarget* form = Import(layout.rows(*this), e.python, e.encoding);
            ASSERT_NE(form, nullptr) << code << " " << testing::PrintToString(failures);
            EXPECT_EQ(FormCount(), before + 1);
            EXPECT_EQ(Describe(form, people), WithIds(layout.expected));
        }
    }
}


// Small files whose form shows one reading of the layouts.
TEST_F(WorkFlowFormImport, EdgeCasesOfTheLayouts)
{
    // The shortest valid start of a version 9 file: header, a form with only a name, an empty
    // subject row and the marker. The cases that use it need to list nothing but their item rows.
    const Rows v9Items = {{"Tarvex Quaden WorkFlow 9"}, {"f"}, {}, {"[Items]"}};
    auto items = [&](Rows rows) {
        rows.insert(rows.begin(), v9Items.begin(), v9Items.end());
        return rows;
    };
    // Number defaults lose a fraction of zeros: 12.000 gives the integer 12 and "-3." gives -3,
    // while 12.50 stays real and "12,5" or "abc" sets none. In the last calculation case item 5
    // names itself and the later 6, so both operands are 0; item 6 sums 4, 5, 6 and 7 and keeps
    // only n and x. The marker counts only when it stands alone in its row, otherwise it is the
    // name of a step.
    const struct {
        const char* name;
        Rows rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"a header with a second field is passed over as version 4",
         {{"Tarvex Quaden WorkFlow 9", "x"}, {"名", "", "", "", "", "", ""}, {"甲", "0"}, {"1", "n", "Number", "5"}},
         {"form Name=s名 MakeUID=i0 RenewUID=i0 folder=-", "step Name=s甲 Decision=i1 ParallelType=i0 by=0;",
          "item Type=sNumber Name=sn Default=i5"}},
        {"version 6 text with .0 is version 5",
         {{"Tarvex Quaden WorkFlow 6.0"}, {"f"}, {}, {"[Items]"}, {"1", "d", "Date", "2024/1/2"}},
         {"form Name=sf folder=-", "item Type=sDate Name=sd Current=i0 Default=d2024/1/2"}},
        {"version 6 text without a point is version 5",
         {{"x Tarvex Quaden WorkFlow 6 y"}, {"f"}, {}, {"[Items]"}, {"1", "d", "Date", ""}},
         {"form Name=sf folder=-", "item Type=sDate Name=sd Current=i1"}},
        {"version 6 text with .5 is version 6",
         {{"Tarvex Quaden WorkFlow 6.5"}, {"f"}, {}, {"[Items]"}, {"1", "d", "Date", "2024/1/2"}},
         {"form Name=sf folder=-", "item Type=sDate Name=sd Current=i0"}},
        {"sizes outside 1-99 are 20",
         items({{"1", "a", "String", "0"}, {"2", "b", "String", "150"}, {"3", "c", "String", "99"}}),
         {"form Name=sf folder=-", "item Type=sString Name=sa Size=i20", "item Type=sString Name=sb Size=i20",
          "item Type=sString Name=sc Size=i99"}},
        {"number defaults",
         items({{"1", "a", "Number", "12.000"},
                {"2", "b", "Number", "12.50"},
                {"3", "c", "Number", "12,5"},
                {"4", "d", "Number", "-3."},
                {"5", "e", "Number", "abc"}}),
         {"form Name=sf folder=-", "item Type=sNumber Name=sa Default=i12", "item Type=sNumber Name=sb Default=r12.5",
          "item Type=sNumber Name=sc", "item Type=sNumber Name=sd Default=i-3", "item Type=sNumber Name=se"}},
        {"a calculation refers to earlier items only",
         items({{"4", "n", "Number", "1"},
                {"5", "x", "Calculation", "", "", "0", "", "Operation", "5", "", "+", "6"},
                {"6", "y", "Calculation", "", "", "0", "", "Sum", "4", "4", "5", "6", "7"}}),
         {"form Name=sf folder=-", "item Type=sNumber Name=sn Default=i1",
          "item Type=sCalculation Name=sx Decimal=i0 CalcType=sOperation Operator=s+ Operand1=0 Operand2=0",
          "item Type=sCalculation Name=sy Decimal=i0 CalcType=sSum SumTerms=[n,x,0,0]"}},
        {"a marker row with more in it is a step",
         {{"Tarvex Quaden WorkFlow 9"}, {"f"}, {}, {"[Items]", "2", "0"}},
         {"form Name=sf folder=-", "step Name=s[Items] Decision=i1 ParallelType=i0 ForceUseDefault=i0 by="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTarget* form = Import(c.rows);
        ASSERT_NE(form, nullptr) << code << " " << testing::PrintToString(failures);
        // Compared without WithIds, as no expected line here refers to a user of the test.
        EXPECT_EQ(Describe(form, people), c.expected);
    }
}

// Every bad row is listed with its code; the import fails whole, and the
// store is as before even when the request commits.
TEST_F(WorkFlowFormImport, BadRowsFailTheWholeImport)
{
    // A failure is the row's number in the file, counted from 1, and its code. The first case
    // mixes in good rows, 7 and 16, which must not be listed, and goes on after each bad one. Row
    // 12 announces three choices and has two, row 13 announces 999999999 terms and row 17
    // announces -1: all three give 16325. A file with only a header fails for row 2, the form row
    // it lacks.
    const struct {
        const char* name;
        Rows rows;
        Failures failures;
    } cases[] = {
        {"route and item rows",
         {{"Tarvex Quaden WorkFlow 9"},
          {"f", "総務"},
          {},
          {"課長", "0", "2"},
          {"部長", "2"},
          {"", "1", "0"},
          {"係長", "0", "1", Uid(1)},
          {"[Items]"},
          {"1", "x"},
          {"2", "", "String"},
          {"3", "y", "Color"},
          {"4", "z", "Radio", "3", "a", "b"},
          {"5", "w", "Calculation", "", "", "0", "", "Sum", "999999999", "1"},
          {"6", "v", "Calculation", "", "", "0", "", "Mean"},
          {"7", "u", "Date", "0", "2024/2/30"},
          {"8", "ok", "String"},
          {"9", "t", "Radio", "-1"}},
         {{4, 16323},
          {5, 16323},
          {6, 10204},
          {9, 16323},
          {10, 10204},
          {11, 16324},
          {12, 16325},
          {13, 16325},
          {14, 16323},
          {15, 10401},
          {17, 16325}}},
        {"a route search before version 9",
         {{"Tarvex QV WorkFlow"}, {"f"}, {}, {"[Items]"}, {"1", "r", "RouteSearch"}},
         {{5, 16324}}},
        {"an empty form name", {{"Tarvex Quaden WorkFlow 9"}, {" ", "x"}}, {{2, 10204}}},
        {"six fields without a header", {{"a", "b", "c", "d", "e", "f"}, {"x"}, {"y"}}, {{1, 16323}, {2, 16323}, {3, 16323}}},
        {"only a header", {{"Tarvex Quaden WorkFlow 9"}}, {{2, 10204}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t forms = FormCount();
        // The digest has to describe a committed state, because that is what a failed import goes
        // back to.
        ASSERT_TRUE(workflow.Commit(0));
        const std::string before = StoreSnapshot::Digest(workflow);
        EXPECT_EQ(Import(c.rows), nullptr);
        // The exception has this one code whatever the rows failed with; the reason for each row
        // is found only in the list. The route search case, for example, lists 16324 and still
        // throws 16323.
        EXPECT_EQ(code, 16323);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(FormCount(), forms);
        EXPECT_TRUE(InFolder() == 0);
        // The second commit would write out anything the import had left pending, so an equal
        // digest shows that nothing was.
        ASSERT_TRUE(workflow.Commit(0));
        EXPECT_EQ(StoreSnapshot::Digest(workflow), before);
    }
}

// The rows as the CSV reader hands them over, for a form that goes away
// half way: every later row fails with 502 and writes nothing.
TEST_F(WorkFlowFormImport, RowsOfAFormThatWentAwayFail)
{
    // Both kinds of start are tried: in the first file row 1 is only a header, in the second it is
    // already the form itself.
    for (const Rows& rows : {Rows{{"Tarvex Quaden WorkFlow 9"}, {"f"}, {}, {"[Items]"}, {"1", "a", "String"}},
                             Rows{{"f", "", "", "", "", "", ""}, {"A", "0"}, {"1", "a", "String"}}}) {
        HFormImportState state;
        const uint32_t formID = BeginFormImport(state)->GetID();
        // The first row must be accepted while the form still exists, so that `state` knows the
        // layout before the form is removed.
        EXPECT_EQ(ImportFormRow(state, rows[0]), 0);
        ASSERT_TRUE(InterfaceOf<HCollection>(GetForms())->RemoveByID(formID));
        const int32_t forms = FormCount();
        // Even the empty subject row and the marker give 502, though they would add no step or
        // item: the form is looked up again for each row.
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(ImportFormRow(state, rows[i]), 502) << i;
        EXPECT_EQ(FormCount(), forms);
        // The item reader is also called directly with the id of the removed form, since it has to
        // find the form by itself and must not rely on the check made for the row.
        EXPECT_EQ(ReadImportedItem(state, 9, rows.back(), formID), 502);
    }
}

TEST_F(WorkFlowFormImport, AFileOfTooManyRowsLeavesNoForm)
{
    const int32_t forms = FormCount();
    ASSERT_TRUE(workflow.Commit(0));
    const std::string before = StoreSnapshot::Digest(workflow);
    const std::string file = scratch / "long.csv";
    const picojson::array row = {picojson::value("s"), picojson::value("0"), picojson::value("0")};
    // Only the row and a repeat count are handed over, and Python writes it 100001 times, so the
    // test does not have to build the whole table. The count is written as 100001.0 because
    // picojson keeps numbers as doubles.
    ASSERT_TRUE(WritePythonCsv(picojson::object{{"repeat", picojson::value(picojson::array{
                                                                picojson::value(row), picojson::value(100001.0)})}},
                               file, "utf-8"));
    std::vector<HCsvRowFailure> failed;
    // Too many rows throws a code of its own instead of the 16323 for bad rows. The checks after
    // it are the same: no form is left, and a commit changes nothing.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ImportWorkFlowForm(file.c_str(), "", failed); }), 14013);
    EXPECT_EQ(FormCount(), forms);
    ASSERT_TRUE(workflow.Commit(0));
    EXPECT_EQ(StoreSnapshot::Digest(workflow), before);
}

std::string FieldOf(const HValue& value)
{
    // The counterpart of Show for writing files: no type letter, and an unset value becomes an
    // empty field, which the import reads as unset again.
    if (value.IsEmpty())
        return "";
    if (value.GetTag() == HValue::kDate) {
        const HDate* date = value.GetDate();
        return std::to_string(date->year) + "/" + std::to_string(date->month) + "/" + std::to_string(date->day);
    }
    if (value.GetTag() == HValue::kTimeStamp) {
        HDateTime moment;
        moment.SetTimeT(value.GetTimeStamp());
        char text[32];
        // Written with seconds, or a renewal time such as 10:00:05 would come back as 10:00:00.
        // The parts are local time, so export and import must run in the same zone.
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", moment.date.year, moment.date.month, moment.date.day,
                      moment.time.hour, moment.time.minute, moment.time.second);
        return text;
    }
    if (value.GetTag() == HValue::kReal) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value.GetDouble());
        return text;
    }
    return value.GetString();
}

// The current layout written from a stored form the way the export pages
// write it: the rows the import reads back.
Rows ExportRows(HObject* form)
{
    auto field = [](HObject* object, const char* name) { return FieldOf(*object->GetProperty(name)); };
    // Asks only whether the property is set and not what it holds; a stored 0 would also give "1".
    // That suits settings such as Necessary, which the import stores only when they are on.
    // ForceUseDefault and Current can be stored as 0 and are therefore written by value.
    auto flag = [](HObject* object, const char* name) {
        return object->GetProperty(name)->IsEmpty() ? std::string() : std::string("1");
    };
    auto list = [](HObject* object, const char* name, std::vector<std::string>& row) {
        auto* values = InterfaceOf<HVector>(object->GetObject(name));
        const int32_t count = values ? values->GetCount() : 0;
        // The count goes before the values because the import uses it to find the next column. A
        // missing list is written as 0 so that the columns after it keep their places.
        row.push_back(std::to_string(count));
        for (int32_t i = 0; i < count; ++i)
            row.push_back(FieldOf(*values->GetAt(i)));
    };
    HObject* folder = InterfaceOf<HTarget>(form)->GetRelation("Folder", RELATION_LIST_LINK, nullptr);
    Rows rows = {{FormExportVer()},
                 {field(form, "Name"), folder ? field(folder, "Name") : "", field(form, "Explain"), field(form, "Detail"),
                  field(form, "MakeUID"), field(form, "MakeTime"), field(form, "RenewUID"), field(form, "TimeStamp")},
                 {field(form, "SubjectDefault"), field(form, "SubjectComment"), flag(form, "SubjectNecessary")}};
    for (HObject* step : Members(form, "Titles")) {
        std::vector<std::string> row = {
            field(step, "Name"),
            std::to_string(FormExportParallelType(step->GetProperty("Decision")->GetInt() != 0,
                                                  step->GetProperty("ParallelType")->GetInt())),
            std::to_string(step->GetProperty("ForceUseDefault")->GetInt())};
        // A place without a user is written as well, since leaving it out would lose a member of
        // the step.
        for (HObject* member : Members(step, "Members"))
            row.push_back(field(member, "Default"));
        rows.push_back(row);
    }
    // This must be the only field of its row, or the import would take it for another step.
    rows.push_back({FormExportItemsLabel()});
    for (HObject* item : Members(form, "Items")) {
        // The stored id goes first because Operand1, Operand2 and SumTerms are written as stored
        // ids too. The import matches them within the file and gives the new items ids of their
        // own.
        std::vector<std::string> row = {std::to_string(item->GetID()), field(item, "Name"), field(item, "Type")};
        // Appends one column for each name, as values or as flags. The calls below are joined with
        // the comma operator, which runs them from left to right, so the written order is the
        // column order. That order must match the import for each type, as the fields have no
        // names in the file.
        auto add = [&](std::initializer_list<const char*> names, bool flags = false) {
            for (const char* name : names)
                row.push_back(flags ? flag(item, name) : field(item, name));
        };
        const std::string type = item->GetProperty("Type")->GetString();
        if (type == "String") {
            add({"Size", "Default", "Comment"}), add({"Necessary", "Follow"}, true), add({"Separator"});
        } else if (type == "Text") {
            add({"Cols", "Rows", "Default", "Comment"}), add({"Necessary", "Follow"}, true), add({"Separator"});
        } else if (type == "Date") {
            add({"Current", "Default", "Comment"}), add({"Necessary", "Follow"}, true), add({"Separator"});
        } else if (type == "Boolean") {
            add({"Default"}, true), add({"Comment"}), add({"Follow"}, true), add({"Separator"});
        } else if (type == "Radio") {
            list(item, "Items", row), add({"Comment"}), add({"Follow"}, true), add({"Separator"});
        } else if (type == "Select") {
            list(item, "Items", row), add({"Default", "Comment"}), add({"Necessary", "Follow"}, true), add({"Separator"});
        } else if (type == "Number") {
            add({"Default", "Unit"}), add({"Pos"}, true), add({"Comment"}), add({"Right", "Necessary", "Follow"}, true),
                add({"Separator"});
        } else if (type == "Calculation") {
            add({"Unit"}), add({"Pos"}, true), add({"Decimal", "Comment", "CalcType"});
            // The kind is compared without regard to case, since the import keeps it as written,
            // "SUM" included. A sum has a counted list here; an operation has five fixed columns.
            if (StrICmp(item->GetProperty("CalcType")->GetString(), "Sum") == 0)
                list(item, "SumTerms", row);
            else
                add({"Operand1", "Number1", "Operator", "Operand2", "Number2"});
            add({"Right", "Hidden", "Follow"}, true), add({"Separator"});
        } else if (type == "RouteSearch") {
            add({"SearchType", "Unit"}), add({"Pos"}, true), add({"Comment"}), add({"Necessary", "Follow"}, true),
                add({"Separator"});
        } else {
            // Types without settings of their own, such as "file", have just the columns the
            // others share.
            add({"Comment"}), add({"Necessary", "Follow"}, true), add({"Separator"});
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(WorkFlowFormImport, AnExportedFormComesBackTheSame)
{
    ScopedTimeZone zone("Asia/Tokyo");
    // The first entry of Layouts() is the version 9 file, the layout ExportRows writes; it also
    // covers the most item types.
    HTarget* first = Import(Layouts()[0].rows(*this), "cp932", "Shift_JIS");
    ASSERT_NE(first, nullptr);
    // Described before the second import, so the comparison does not depend on what that import
    // does to the first form.
    const std::vector<std::string> original = Describe(first, people);
    const Rows exported = ExportRows(first);
    HTarget* again = Import(exported, "cp932", "Shift_JIS");
    ASSERT_NE(again, nullptr) << code << " " << testing::PrintToString(failures);
    // A new id shows that the second import made another form instead of writing over the first.
    // Both name the same folder, which is why it holds two at the end.
    EXPECT_NE(again->GetID(), first->GetID());
    EXPECT_EQ(Describe(again, people), original);
    EXPECT_EQ(InFolder(), 2u);
}

TEST(WorkFlowFormExport, RuleCodesAreReadBackAsTheirRules)
{
    EXPECT_STREQ(FormExportVer(), "Tarvex Quaden WorkFlow 9");
    EXPECT_STREQ(FormExportItemsLabel(), "[Items]");
    // Decision wins over any parallel type, so {true, 1} gives 2. Otherwise 1 stays 1, 2 becomes 4
    // and 4 becomes 3; the codes are not the stored numbers, and mixing them up would change the
    // route on import. Values without a code of their own, here 3, 7 and -1, give 0 like a plain
    // step.
    const struct {
        bool decision;
        int32_t parallelType;
        int32_t code;
    } cases[] = {{true, 0, 2}, {true, 1, 2}, {false, 0, 0}, {false, 1, 1}, {false, 2, 4},
                 {false, 3, 0}, {false, 4, 3}, {false, -1, 0}, {false, 7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FormExportParallelType(c.decision, c.parallelType), c.code) << c.decision << " " << c.parallelType;
}

// A guest and a user who manages nothing are refused before anything is
// written; a manager's form goes into the named folder only when he
// manages it (the administrator does).
TEST_F(WorkFlowFormImport, OnlyManagersImportAndOnlyIntoTheirFolders)
{
    const Rows rows = {{"Tarvex Quaden WorkFlow 9"}, {"f", "総務"}};
    // `folder` is null where the import must be refused and "-" where the form is made but stays
    // outside the named folder. A code of -1 means that nothing was thrown.
    const struct {
        const char* name;
        HObject* user;
        bool admin;
        int code;
        const char* folder;
    } cases[] = {
        {"guest", nullptr, false, 10102, nullptr},
        {"managing nothing", people[1], false, 16308, nullptr},
        {"manager of another folder", people[2], false, -1, "-"},
        {"manager of the folder", people[0], false, -1, "総務"},
        {"administrator", people[3], true, -1, "総務"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forms of the earlier cases stay in the store. They are committed here so that the
        // snapshot covers them, and the folder's count is compared with the one before this
        // import.
        ASSERT_TRUE(workflow.Commit(0));
        const StoreSnapshot before(workflow);
        const size_t inFolder = InFolder();
        As(c.user, c.admin);
        HTarget* form = Import(rows);
        EXPECT_EQ(code, c.code);
        // For a refusal the whole store must be unchanged; the checks below need a form and are
        // passed over.
        if (!c.folder) {
            EXPECT_TRUE(before.Unchanged());
            continue;
        }
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Describe(form, people)[0], std::string("form Name=sf folder=") + c.folder);
        // A manager of another folder gets his form, but the named folder must not grow by it; for
        // the other two it grows by one.
        EXPECT_EQ(InFolder(), inFolder + (std::string(c.folder) == "-" ? 0 : 1));
    }
    // Signed in again as the manager who could import above, so that the 501 can come only from
    // the hidden store and not from missing rights.
    As(people[0]);
    system.storeHidden = true;
    EXPECT_EQ(Import(rows), nullptr);
    EXPECT_EQ(code, 501);
}

}  // namespace
