// Totaling and graph settings on real database stores: which fields may
// group or be totaled (a table over every field kind, lookups followed into
// the related database), the limits of levels and items, the stored form
// after a reload, copies checked against the current fields, and the design
// right of every change.
#include <gtest/gtest.h>

#include <string>

#include "db/totals/TotalingTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// Keeps pointers to the two setting lists of the inner database. They are renewed in Rebind, so a
// test that reloads the store must also fetch its own totaling or graph again by ID.
class HDBTotalingsTest : public DBTotalingTest {
protected:
    void SetUp() override
    {
        DBTotalingTest::SetUp();
        totalings = GetOrCreateTotalings(inner);
        graphs = GetOrCreateGraphs(inner);
    }
    void Rebind() override
    {
        DBTotalingTest::Rebind();
        // Find and not GetOrCreate: a list that was not stored shows up as a null pointer and is
        // not quietly created anew.
        totalings = FindTotalings(inner);
        graphs = FindGraphs(inner);
    }
    // The kind goes to SetFID as well, because a Count keeps no field ID: NewTotal("count") has no
    // totaled field, whereas the default totals Number.
    HDBTotaling* NewTotal(const char* kind = "Total")
    {
        HDBTotaling* totaling = totalings->NewTotaling();
        totaling->SetType(kind);
        totaling->SetFID(inner, ids["Number"], kind);
        return totaling;
    }
    // A page that is accepted as it stands for types such as bar. Tests change one part of it, so
    // a refusal can be traced to that part.
    HDBGraphParameters GraphPage(const char* type)
    {
        HDBGraphParameters page;
        page.name = "Sales";
        page.type = type;
        page.groups.push_back({Sent("Select"), "", HValue()});
        // Three items of different kinds, with 0 as the field of the Count. The number matters:
        // bar keeps the three, while pie and pivot keep one.
        page.items = {{"Total", ids["Number"]}, {"Max", ids["TimeSpan"]}, {"Count", 0}};
        return page;
    }

    HDBTotalings* totalings = nullptr;
    HDBGraphs* graphs = nullptr;
};

// Expected codes written from the field rules: 0 accepted.
TEST_F(HDBTotalingsTest, WhichFieldsMayGroupOrBeTotaled)
{
    struct Case {
        const char* field;
        // A refusal has its own code: 13847 for both totaling checks, 13992 for a graph group and
        // 13991 for a graph value. A lookup gets the result of the field it leads to; without a
        // relation it fails with 501 in each check. CheckBoxList and its lookup may group in a
        // graph but not in a totaling.
        int totalingGroup, graphGroup, totalingValue, graphValue;
    } cases[] = {
        {"String", 0, 0, 13847, 13991},
        {"Text", 13847, 13992, 13847, 13991},
        {"Number", 0, 0, 0, 0},
        {"URL", 0, 0, 13847, 13991},
        {"Boolean", 0, 0, 13847, 13991},
        {"Radio", 0, 0, 13847, 13991},
        {"Select", 0, 0, 13847, 13991},
        {"User", 0, 0, 13847, 13991},
        {"Date", 0, 0, 13847, 13991},
        {"Time", 0, 0, 13847, 13991},
        {"DateTime", 0, 0, 13847, 13991},
        {"File", 13847, 13992, 13847, 13991},
        {"Image", 0, 0, 13847, 13991},
        {"Calc", 0, 0, 0, 0},
        {"Numbering", 13847, 13992, 13847, 13991},
        {"TimeSpan", 0, 0, 0, 0},
        {"AppAddress", 0, 0, 13847, 13991},
        {"AppFile", 0, 0, 13847, 13991},
        {"CountButton", 0, 0, 0, 0},
        {"CheckBoxList", 13847, 0, 13847, 13991},
        {"SpanCalc", 0, 0, 0, 0},
        {"DateCalc", 0, 0, 13847, 13991},
        {"LookupOfNumber", 0, 0, 0, 0},
        {"LookupOfText", 13847, 13992, 13847, 13991},
        {"LookupOfCheckBoxList", 13847, 0, 13847, 13991},
        {"LookupWithoutRelation", 501, 501, 501, 501},
    };
    for (const Case& c : cases) {
        const uint32_t fid = ids.at(c.field);
        EXPECT_EQ(ThrownCode([&] { CheckTotalingGroupField(inner, Id(fid)); }), c.totalingGroup) << c.field;
        // The field ID arrives from a page as text, and that form must give the same answer as the
        // number.
        EXPECT_EQ(ThrownCode([&] { CheckTotalingGroupField(inner, Sent(c.field)); }), c.totalingGroup)
            << c.field << " sent as text";
        EXPECT_EQ(ThrownCode([&] { CheckGraphGroupField(inner, Id(fid)); }), c.graphGroup) << c.field;
        EXPECT_EQ(ThrownCode([&] { CheckTotalingValueField(inner, fid); }), c.totalingValue) << c.field;
        EXPECT_EQ(ThrownCode([&] { CheckGraphValueField(inner, fid); }), c.graphValue) << c.field;
    }
    // The mixed spellings show that record properties are recognised whatever their case.
    for (const char* property : {"Creator", "modifier", "CTIME", "MTime"}) {
        EXPECT_EQ(ThrownCode([&] { CheckTotalingGroupField(inner, Text(property)); }), 0) << property;
        EXPECT_EQ(ThrownCode([&] { CheckGraphGroupField(inner, Text(property)); }), 0) << property;
    }
    // An unknown field is accepted as a group but refused as a value with 13846, so a group check
    // that passes does not prove that the field exists.
    EXPECT_EQ(ThrownCode([&] { CheckTotalingGroupField(inner, Id(999999)); }), 0) << "no such field";
    EXPECT_EQ(ThrownCode([&] { CheckGraphGroupField(inner, Id(999999)); }), 0) << "no such field";
    EXPECT_EQ(ThrownCode([&] { CheckTotalingValueField(inner, 999999); }), 13846);
    EXPECT_EQ(ThrownCode([&] { CheckGraphValueField(inner, 999999); }), 13846);
}

// A graph uses a lookup only while its relation may be used now; a
// totaling follows the relation as stored.
TEST_F(HDBTotalingsTest, GraphLookupsNeedAUsableRelation)
{
    // Once the rights on the String field are set to 0, the graph checks of LookupOfNumber answer
    // 501, the code of a lookup without a relation. The totaling check still accepts it.
    HDBField* key = FindField(inner, ids["String"]);
    Grant(key, 0);
    EXPECT_EQ(ThrownCode([&] { CheckGraphGroupField(inner, Id(ids["LookupOfNumber"])); }), 501);
    EXPECT_EQ(ThrownCode([&] { CheckGraphValueField(inner, ids["LookupOfNumber"]); }), 501);
    EXPECT_EQ(ThrownCode([&] { CheckTotalingValueField(inner, ids["LookupOfNumber"]); }), 0);
}

TEST_F(HDBTotalingsTest, GroupLevelsAndTheTotaledField)
{
    HDBTotaling* total = NewTotal();
    EXPECT_EQ(ThrownCode([&] { total->AddSubFID(inner, Id(ids["Number"]), 1, "ym"); }), 13843)
        << "a field cannot group and be totaled";
    // The text form must be refused too, so the comparison with the totaled field has to work on
    // the ID and not on the value as it was sent.
    EXPECT_EQ(ThrownCode([&] { total->AddSubFID(inner, Sent("Number"), 1, "ym"); }), 13843);
    // Levels are filled in the order of the calls: Select becomes 1, Creator 2 and Date 3. The
    // User call finds no free level and changes nothing, without an error.
    total->AddSubFID(inner, Id(ids["Select"]), 1, "");
    total->AddSubFID(inner, Text("Creator"), 0, "");
    total->AddSubFID(inner, Id(ids["Date"]), 1, "ymd");
    total->AddSubFID(inner, Id(ids["User"]), 1, "y");
    EXPECT_TRUE(total->GetSubFID(4).IsEmpty());
    EXPECT_EQ(InterfaceOf<HVector>(total->GetObject("SubFIDs"))->GetCount(), 3) << "a fourth level is ignored";
    EXPECT_EQ(total->GetGraph(1), 1);
    EXPECT_EQ(total->GetGraph(2), 0);
    // The qualified call goes past any override and reads the stored property itself. It tells an
    // absent flag from a stored 0, which GetGraph reports alike as 0.
    EXPECT_TRUE(total->HTarget::GetProperty("Graph2")->IsEmpty()) << "a clear flag is absent";
    EXPECT_EQ(TextOf(total->GetDateFormat(3)), "ymd");
    EXPECT_TRUE(total->HTarget::GetProperty("DateFormat1")->IsEmpty());
    EXPECT_EQ(total->GetSubFID(1).GetTag(), HValue::kInteger) << "a field id is stored as a number";
    EXPECT_EQ(TextOf(total->GetSubFID(2)), "Creator");
    // The three levels are already taken, yet an unsuitable field still throws: the field is
    // checked before the level limit makes the call do nothing.
    EXPECT_EQ(ThrownCode([&] { total->AddSubFID(inner, Id(ids["Text"]), 0, ""); }), 13847);

    // The lower-case name must be recognised as Count. Since this totaling has no field of its
    // own, Number may be used as a group below, which the first totaling refused.
    HDBTotaling* count = NewTotal("count");
    EXPECT_TRUE(count->HTarget::GetProperty("FID")->IsEmpty()) << "a Count totaling keeps no FID";
    count->AddSubFID(inner, Id(ids["Number"]), 0, "");
    EXPECT_EQ(count->GetSubFID(1).GetDWord(), ids["Number"]);
    count->SetHSubFID(inner, Id(ids["Date"]), "ym");
    count->SetHSubFID(inner, Id(ids["Select"]), "");
    EXPECT_EQ(count->GetHSubFID(1).GetDWord(), ids["Date"]) << "a second cross field is ignored";
    EXPECT_TRUE(count->GetHSubFID(2).IsEmpty());
    EXPECT_EQ(TextOf(count->GetDateFormatH(1)), "ym");
    // The ban on grouping by the totaled field holds for the cross field too.
    EXPECT_EQ(ThrownCode([&] { total->SetHSubFID(inner, Id(ids["Number"]), ""); }), 13843);
    // Clearing the levels must also remove their graph flags and date formats; otherwise a level
    // added later would inherit them.
    total->ClearSubFIDs();
    EXPECT_EQ(total->GetGraph(1), 0);
    EXPECT_TRUE(total->GetDateFormat(3).IsEmpty());
    EXPECT_TRUE(total->GetSubFID(1).IsEmpty());
}

TEST_F(HDBTotalingsTest, ASettingFromThePageReadsBackAfterAReload)
{
    HDBTotalingParameters page;
    page.name = "売上 by month";
    page.type = "Ave";
    page.fid = ids["TimeSpan"];
    // The arrays of the page count from 0 and the stored levels from 1. Entry 1 is left empty, so
    // Date goes to level 1 and Modifier moves up from entry 2 to level 2.
    page.subFIDs[0] = Sent("Date");
    page.graphs[0] = 1;
    page.dateFormats[0] = "ym";
    page.subFIDs[2] = Text("Modifier");
    page.crossTable = 1;
    page.hSubFID = Sent("Select");
    page.sid = "v";
    page.order = 1;
    HDBTotaling* totaling = totalings->NewTotaling();
    totaling->SetFromParameters(inner, page, true);
    // The ID is taken before the commit, because the object is fetched again from the renewed list
    // afterwards and the old pointer is not used any more.
    const uint32_t id = totaling->GetID();
    CommitAll();
    totaling = totalings->GetTotaling(id);
    ASSERT_NE(totaling, nullptr);
    EXPECT_EQ(totaling->GetName(), "売上 by month");
    EXPECT_EQ(totaling->GetType(), "Ave");
    EXPECT_EQ(totaling->GetFID(), ids["TimeSpan"]);
    EXPECT_EQ(totaling->GetSubFID(1).GetDWord(), ids["Date"]);
    EXPECT_EQ(TextOf(totaling->GetSubFID(2)), "Modifier") << "an empty level is skipped";
    EXPECT_EQ(totaling->GetGraph(1), 1);
    EXPECT_EQ(TextOf(totaling->GetDateFormat(1)), "ym");
    EXPECT_EQ(totaling->GetCrossTable(), 1);
    EXPECT_EQ(totaling->GetHSubFID(1).GetDWord(), ids["Select"]);
    EXPECT_EQ(totaling->GetSID(), "v");
    EXPECT_EQ(totaling->GetOrder(), 1);
    // The flags no operation writes read empty.
    for (int32_t level = 0; level <= 4; ++level)
        EXPECT_TRUE(totaling->GetIsSeparateItems(level).IsEmpty()) << level;
    EXPECT_TRUE(totaling->GetIsSeparateItemsH(1).IsEmpty());
    // Level 0 lies below the first level and reads as 0 or empty; asking for it does not throw.
    EXPECT_EQ(totaling->GetGraph(0), 0);
    EXPECT_TRUE(totaling->GetSubFID(0).IsEmpty());

    page.sid.clear();
    page.order = 0;
    page.crossTable = 0;
    page.hSubFID = HValue();
    // The first two bytes of a three-byte UTF-8 character, so the text ends in the middle of a
    // character and is refused with 10204.
    page.name = "\xe3\x81";
    EXPECT_EQ(ThrownCode([&] { totaling->SetFromParameters(inner, page, true); }), 10204);
    page.name = "Plain";
    // Applied to the totaling that already holds the first page. What the new page leaves empty
    // has to be removed, so the cross field and its flag must be gone afterwards.
    totaling->SetFromParameters(inner, page, true);
    EXPECT_EQ(totaling->GetSID(), "r") << "no sort key reads as r";
    EXPECT_EQ(totaling->GetOrder(), 0);
    EXPECT_TRUE(totaling->GetHSubFID(1).IsEmpty());
    EXPECT_TRUE(totaling->HTarget::GetProperty("CrossTable")->IsEmpty());
}

TEST_F(HDBTotalingsTest, CopiesAreCheckedAgainstTheCurrentFields)
{
    HDBTotaling* source = NewTotal();
    source->SetName("Sales", true);
    source->AddSubFID(inner, Id(ids["Select"]), 1, "");
    source->SetHSubFID(inner, Id(ids["Date"]), "y");
    // A sort key and order other than the defaults, so that the copy's "s" cannot be a default
    // value: a missing key would read as "r".
    source->SetSIDAndOrder("s", 1);
    HDBTotaling* copy = totalings->NewTotaling();
    source->CopyTo(inner, *copy, true);
    EXPECT_EQ(copy->GetName(), "Sales");
    EXPECT_EQ(copy->GetFID(), ids["Number"]);
    EXPECT_EQ(InterfaceOf<HVector>(copy->GetObject("SubFIDs"))->GetCount(), 1);
    EXPECT_EQ(copy->GetGraph(1), 1);
    EXPECT_EQ(TextOf(copy->GetDateFormatH(1)), "y");
    EXPECT_EQ(copy->GetSID(), "s");
    HDBTotaling* unnamed = totalings->NewTotaling();
    // With false as the last argument the name is left out and the copy stays unnamed.
    source->CopyTo(inner, *unnamed, false);
    EXPECT_EQ(unnamed->GetName(), "");

    // The source was valid when its group was added. After the field becomes a Text, copying has
    // to apply the group rule again and fails with 13847. This step comes last because it changes
    // the field for the rest of the test.
    FindField(inner, ids["Select"])->SetProperty("Type", "Text");
    HDBTotaling* refused = totalings->NewTotaling();
    EXPECT_EQ(ThrownCode([&] { source->CopyTo(inner, *refused, true); }), 13847);
}

TEST_F(HDBTotalingsTest, GraphNamesAndTypes)
{
    HDBGraph* graph = graphs->NewGraph();
    // The rows show that length is counted in UTF-16 units and not in bytes. 100 three-byte
    // characters are 300 bytes but 100 units and pass. 50 four-byte characters take two units
    // each, which makes 100, and one more letter is refused with 10201.
    struct NameCase {
        std::string name;
        int code;
    } names[] = {
        {std::string(100, 'a'), 0},
        {std::string(101, 'a'), 10201},
        {[] { std::string s; for (int i = 0; i < 100; ++i) s += "\xe3\x81\x82"; return s; }(), 0},
        {[] { std::string s; for (int i = 0; i < 50; ++i) s += "\xf0\x9f\x98\x80"; return s; }(), 0},
        {[] { std::string s; for (int i = 0; i < 50; ++i) s += "\xf0\x9f\x98\x80"; return s + "a"; }(), 10201},
        {"\xe3\x81", 10204},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(ThrownCode([&] { graph->SetName(c.name.c_str(), true); }), c.code) << c.name.size();
    // A null name is refused even when the last argument is false.
    EXPECT_EQ(ThrownCode([&] { graph->SetName(nullptr, false); }), 10204);
    // Type names are accepted in any case but stored in one lower-case spelling, which GetType
    // returns.
    struct TypeCase {
        const char* given;
        const char* stored;
    } types[] = {{"bar", "bar"}, {"COLUMN", "column"}, {"Pie", "pie"}, {"line", "line"},
                 {"pivot", "pivot"}, {"table", "table"}, {"area", "area"}};
    for (const TypeCase& c : types) {
        graph->SetType(c.given);
        EXPECT_STREQ(graph->GetType(), c.stored);
    }
    EXPECT_EQ(ThrownCode([&] { graph->SetType("donut"); }), 10204);
    EXPECT_EQ(ThrownCode([&] { graph->SetType(nullptr); }), 10204);
    EXPECT_STREQ(graph->GetType(), "area") << "a refused type leaves the old one";
    // Writes past the setter to plant a text that SetType would refuse. GetType must then answer
    // null, so callers have to expect null from it.
    graph->HTarget::SetProperty("Type", "donut");
    EXPECT_EQ(graph->GetType(), nullptr) << "a stored text that is no type reads as none";
    graph->SetType("Pivot");
    EXPECT_TRUE(graph->IsPivot());
    EXPECT_FALSE(graph->IsTable());

    struct StackCase {
        const char* type;
        const char* stack;
        // Null means that nothing may be stored. Stacking is kept only for bar, column and area,
        // whose names ignore case as "AREA" shows, while the stack word must match exactly:
        // "Normal" is dropped.
        const char* kept;
    } stacks[] = {{"bar", "normal", "normal"},   {"column", "percent", "percent"}, {"AREA", "normal", "normal"},
                  {"line", "normal", nullptr},   {"pie", "percent", nullptr},      {"bar", "sideways", nullptr},
                  {"bar", "Normal", nullptr},    {"bar", "", nullptr}};
    for (const StackCase& c : stacks) {
        // The type passed in decides, not the graph's own, which is pivot at this point. The rows
        // share one graph, so "line" after "AREA" also shows that a refused stack type removes the
        // one stored before.
        graph->SetStackType(c.type, c.stack);
        const char* stored = graph->HTarget::GetProperty("StackType")->GetText();
        if (c.kept)
            EXPECT_STREQ(stored, c.kept) << c.type << " " << c.stack;
        else
            EXPECT_EQ(stored, nullptr) << c.type << " " << c.stack;
    }
}

TEST_F(HDBTotalingsTest, GraphGroupsAndItems)
{
    HDBGraph* graph = graphs->NewGraph();
    // Each call passes a separate-items flag or none; the field decides whether it is kept.
    // CheckBoxList and its lookup hold "1" afterwards, Number holds nothing. Groups are read by an
    // index from 0, unlike the levels of a totaling.
    graph->AddGroupFID(inner, Id(ids["CheckBoxList"]), "", Text("1"));
    graph->AddGroupFID(inner, Id(ids["Number"]), "", Text("1"));
    graph->AddGroupFID(inner, Id(ids["LookupOfCheckBoxList"]), "y", Text("1"));
    graph->AddGroupFID(inner, Id(ids["Date"]), "ym", HValue());
    EXPECT_EQ(graph->GetGroupFIDCount(), 3) << "a fourth group is ignored";
    EXPECT_EQ(TextOf(graph->GetIsSeparateItems(0)), "1") << "a check-box list takes the flag";
    EXPECT_TRUE(graph->GetIsSeparateItems(1).IsEmpty()) << "other fields do not";
    EXPECT_EQ(TextOf(graph->GetIsSeparateItems(2)), "1") << "nor a lookup of a check-box list";
    EXPECT_EQ(TextOf(graph->GetDateFormat(2)), "y");
    EXPECT_TRUE(graph->GetGroupFID(3).IsEmpty());
    // The three groups are already taken, but an unsuitable field is still refused, so the check
    // comes before the limit.
    EXPECT_EQ(ThrownCode([&] { graph->AddGroupFID(inner, Id(ids["Text"]), "", HValue()); }), 13992);

    // Even rounds add a Count without a field and odd rounds a Total of Number, so index 0 and
    // index 1 show the two stored forms. Rounds 10 and 11 are dropped without an error.
    for (int i = 0; i < 12; ++i)
        graph->AddTotaling(inner, i % 2 ? ids["Number"] : 0, i % 2 ? "Total" : "Count");
    EXPECT_EQ(graph->GetTotalingTypeCount(), 10) << "an eleventh item is ignored";
    EXPECT_EQ(graph->GetTotalingFID(0), 0u) << "Count totals no field";
    EXPECT_EQ(graph->GetTotalingFID(1), ids["Number"]);
    EXPECT_STREQ(graph->GetTotalingType(1), "Total");
    // An index past the last item answers with a null type and field 0 and does not throw.
    EXPECT_EQ(graph->GetTotalingType(10), nullptr);
    EXPECT_EQ(graph->GetTotalingFID(10), 0u);
    graph->ClearTotalings();
    EXPECT_EQ(ThrownCode([&] { graph->AddTotaling(inner, ids["Text"], "Max"); }), 13991);
    EXPECT_EQ(graph->GetTotalingTypeCount(), 0) << "a refused item adds nothing";
    // The same Text field that Max refused is accepted here, because a Count does not look at the
    // values.
    graph->AddTotaling(inner, ids["Text"], "Count");
    EXPECT_EQ(graph->GetTotalingTypeCount(), 1) << "Count checks no field";
}

TEST_F(HDBTotalingsTest, GraphPagesByType)
{
    HDBGraph* pie = graphs->NewGraph();
    pie->SetFromParameters(inner, GraphPage("pie"), true);
    EXPECT_EQ(pie->GetTotalingTypeCount(), 1) << "a pie keeps only its first item";
    HDBGraph* bars = graphs->NewGraph();
    HDBGraphParameters page = GraphPage("bar");
    page.stackType = "percent";
    // The page may carry cross-field settings for any type. For a bar they must be dropped, while
    // the stack type is kept.
    page.cfid = Sent("Select");
    page.dateFormatCFID = "y";
    bars->SetFromParameters(inner, page, true);
    EXPECT_EQ(bars->GetTotalingTypeCount(), 3);
    EXPECT_STREQ(bars->GetStackType(), "percent");
    EXPECT_TRUE(bars->GetCFID().IsEmpty()) << "only a pivot has a cross field";
    EXPECT_TRUE(bars->GetDateFormatCFID().IsEmpty());
    EXPECT_EQ(bars->GetSID(), "r");

    HDBGraphParameters empty = GraphPage("line");
    empty.items.clear();
    EXPECT_EQ(ThrownCode([&] { graphs->NewGraph()->SetFromParameters(inner, empty, true); }), 10204);
    HDBGraphParameters noType = GraphPage("line");
    // The type is absent here, not an empty text, and the page is refused with 10204 just like one
    // without items.
    noType.type.reset();
    EXPECT_EQ(ThrownCode([&] { graphs->NewGraph()->SetFromParameters(inner, noType, true); }), 10204);

    // The refused pages and the accepted one go to the same graph, so an attempt that failed must
    // not prevent the later one.
    HDBGraph* pivot = graphs->NewGraph();
    HDBGraphParameters cross = GraphPage("pivot");
    EXPECT_EQ(ThrownCode([&] { pivot->SetFromParameters(inner, cross, true); }), 10204) << "a pivot needs a cross field";
    cross.cfid = Sent("Text");
    // The field is refused by the same rule as a graph group, but with the cross field's own code:
    // 13993 in place of 13992. The 501 of a lookup without a relation is passed on as it is.
    EXPECT_EQ(ThrownCode([&] { pivot->SetFromParameters(inner, cross, true); }), 13993);
    cross.cfid = Sent("LookupWithoutRelation");
    EXPECT_EQ(ThrownCode([&] { pivot->SetFromParameters(inner, cross, true); }), 501) << "other errors pass unchanged";
    cross.cfid = Sent("CheckBoxList");
    cross.dateFormatCFID = "ym";
    // The page sends the flag as the text "on", and it is stored as the integer 1. An empty text
    // is stored as the integer 0 and not removed, which the tag check below tells apart.
    cross.isSeparateItemsCFID = "on";
    pivot->SetFromParameters(inner, cross, true);
    EXPECT_EQ(pivot->GetTotalingTypeCount(), 1);
    EXPECT_EQ(pivot->GetCFID().GetDWord(), ids["CheckBoxList"]);
    EXPECT_EQ(TextOf(pivot->GetDateFormatCFID()), "ym");
    EXPECT_EQ(pivot->GetIsSeparateItemsCFID().GetInt(), 1);
    cross.isSeparateItemsCFID.clear();
    pivot->SetFromParameters(inner, cross, true);
    EXPECT_EQ(pivot->GetIsSeparateItemsCFID().GetTag(), HValue::kInteger);
    EXPECT_EQ(pivot->GetIsSeparateItemsCFID().GetInt(), 0);
    // Sets the flag while the cross field is still the check-box list, then moves on to Select, a
    // field without separate items. The flag must still read 1.
    cross.isSeparateItemsCFID = "on";
    pivot->SetFromParameters(inner, cross, true);
    cross.cfid = Sent("Select");
    pivot->SetFromParameters(inner, cross, true);
    EXPECT_EQ(pivot->GetIsSeparateItemsCFID().GetInt(), 1) << "another cross field keeps the flag";

    const uint32_t pivotID = pivot->GetID();
    CommitAll();
    // Both the list and the graph are fetched anew after the commit, so the copy is made from the
    // stored form.
    pivot = graphs->GetGraph(pivotID);
    HDBGraph* copy = graphs->NewGraph();
    pivot->CopyTo(inner, *copy, true);
    EXPECT_EQ(copy->GetName(), "Sales");
    EXPECT_STREQ(copy->GetType(), "pivot");
    EXPECT_EQ(copy->GetCFID().GetDWord(), ids["Select"]);
    EXPECT_EQ(copy->GetIsSeparateItemsCFID().GetInt(), 1) << "a copy keeps the pivot's flag";
    EXPECT_EQ(copy->GetGroupFIDCount(), 1);
    EXPECT_EQ(copy->GetTotalingTypeCount(), 1);
    EXPECT_EQ(copy->GetOrder(), 0);
}

TEST_F(HDBTotalingsTest, ListsAreFoundOnlyWhenOfTheirClass)
{
    // The lookups by database ID must give the very objects that the fixture got through the inner
    // database, not second instances.
    EXPECT_EQ(FindTotalingsByDID(did), totalings);
    EXPECT_EQ(FindGraphsByDID(did), graphs);
    EXPECT_EQ(GetOrCreateTotalingsByDID(did), totalings);
    EXPECT_EQ(GetGraphsByDID(did), graphs);
    // A new database has neither list. Find answers null and creates nothing, so it can be used
    // just to look.
    HObject* other = InnerOf(NewDatabase("Other"));
    EXPECT_EQ(FindTotalings(other), nullptr);
    EXPECT_EQ(FindGraphs(other), nullptr);
    EXPECT_EQ(totalings->GetTotaling(999999), nullptr);
    // The ID exists in the store but belongs to a graph, so the totaling list must answer null and
    // not return an object of another class.
    EXPECT_EQ(totalings->GetTotaling(graphs->NewGraph()->GetID()), nullptr);
    // Puts objects of other classes under the names the lists use. GetOrCreate then fails with 501
    // and does not return or replace them, while FindGraphs still answers null.
    GetChildObject(other, "Totalings", IFACE_VECTOR, "Items");
    GetChildObject(other, "Graphs", IFACE_COLLECTION, "List");
    EXPECT_EQ(ThrownCode([&] { GetOrCreateTotalings(other); }), 501);
    EXPECT_EQ(ThrownCode([&] { GetOrCreateGraphs(other); }), 501);
    EXPECT_EQ(FindGraphs(other), nullptr);
}

TEST_F(HDBTotalingsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    HDBTotaling* total = NewTotal();
    // Only the IDs are kept for use in the table, since a pointer taken here could be outdated by
    // the time a row runs.
    const uint32_t totalID = total->GetID();
    const uint32_t targetID = totalings->NewTotaling()->GetID();
    HDBGraph* graph = graphs->NewGraph();
    graph->SetFromParameters(inner, GraphPage("bar"), true);
    const uint32_t graphID = graph->GetID();
    const uint32_t graphTargetID = graphs->NewGraph()->GetID();
    HDBTotalingParameters page;
    page.name = "Page";
    page.type = "Count";
    // GetOrCreate writes only when the list is missing, and the database of the fixture already
    // has both. The first two rows therefore need one without lists.
    HDBDatabase* freshDatabase = NewDatabase("Fresh");
    Entry(Grant(freshDatabase, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const uint32_t freshID = freshDatabase->GetID();
    // T and G look the object up at each call, through the list pointers the fixture holds at that
    // moment, so a row works on the current object even after Rebind.
    auto T = [&] { return totalings->GetTotaling(totalID); };
    auto G = [&] { return graphs->GetGraph(graphID); };
    // Each row is one change whose arguments satisfy the field rules, such as totaling Calc or
    // crossing by Date. A refusal then comes from the missing right and not from another check. A
    // new method that changes a totaling or a graph needs a row here.
    ExpectDesignRightTable({
        {"GetOrCreateTotalings", [&] { GetOrCreateTotalingsByDID(freshID); }},
        {"GetOrCreateGraphs", [&] { GetGraphsByDID(freshID); }},
        {"NewTotaling", [&] { totalings->NewTotaling(); }},
        {"SetName", [&] { T()->SetName("Renamed", true); }},
        {"SetType", [&] { T()->SetType("Max"); }},
        {"SetFID", [&] { T()->SetFID(inner, ids["Calc"], "Max"); }},
        {"AddSubFID", [&] { T()->AddSubFID(inner, Id(ids["Select"]), 0, ""); }},
        {"SetHSubFID", [&] { T()->SetHSubFID(inner, Id(ids["Date"]), ""); }},
        {"ClearSubFIDs", [&] { T()->ClearSubFIDs(); }},
        {"ClearHSubFIDs", [&] { T()->ClearHSubFIDs(); }},
        {"SetCrossTable", [&] { T()->SetCrossTable(1); }},
        {"SetSIDAndOrder", [&] { T()->SetSIDAndOrder("v", 1); }},
        {"SetFromParameters", [&] { T()->SetFromParameters(inner, page, true); }},
        {"CopyTo", [&] { T()->CopyTo(inner, *totalings->GetTotaling(targetID), true); }},
        {"NewGraph", [&] { graphs->NewGraph(); }},
        {"Graph SetName", [&] { G()->SetName("Renamed", true); }},
        {"Graph SetType", [&] { G()->SetType("line"); }},
        {"Graph SetStackType", [&] { G()->SetStackType("bar", "normal"); }},
        {"Graph AddGroupFID", [&] { G()->AddGroupFID(inner, Id(ids["Date"]), "", HValue()); }},
        {"Graph AddTotaling", [&] { G()->AddTotaling(inner, ids["Number"], "Min"); }},
        {"Graph SetCFID", [&] { G()->SetCFID(inner, Id(ids["Select"])); }},
        {"Graph ClearGroupFIDs", [&] { G()->ClearGroupFIDs(); }},
        {"Graph ClearTotalings", [&] { G()->ClearTotalings(); }},
        {"Graph SetDateFormatCFID", [&] { G()->SetDateFormatCFID(Text("y")); }},
        {"Graph SetIsSeparateItemsCFID", [&] { G()->SetIsSeparateItemsCFID(HValue().SetInt(1)); }},
        {"Graph SetSIDAndOrder", [&] { G()->SetSIDAndOrder("v", 1); }},
        {"Graph SetFromParameters", [&] { G()->SetFromParameters(inner, GraphPage("column"), true); }},
        {"Graph CopyTo", [&] { G()->CopyTo(inner, *graphs->GetGraph(graphTargetID), true); }},
    });
}

} // namespace
