// The command object "Graph": its method table in any letter case, the edit
// form read with its levels and items packed, adding, changing, copying and
// deleting from the form with the design right and the form key, totaling a
// stored graph and the graph being edited (its JSON read back by Python's
// json module), and the JSON writer the command holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DBTotalsCommandSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBGraphCGIParameter.h"
#include "QV/dbcommand/HDBGraphCommand.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/totals/DBGraphOperations.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalingTreeJsonViewer.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Drives the command through Call, which takes a request form and positional arguments and answers
// with text: an id, a flag, "(null)", "(object)" or "code N" for a refusal. Form builds the
// request, Added stores a graph from it and turns the answer into an id, and Graph and Count then
// read the stored list directly, so a check does not rest on the command's own answer. Tree
// fetches answers that are objects. Tests that switch the acting user with As go back to the owner
// before they look at the owner's things again.
class HDBGraphCommandTest : public DBTotalsCommandTest {
protected:
    // A bar graph of the count and the largest amount by title.
    Parameters Form(const char* name, const char* type = "bar")
    {
        // The order of the pairs is part of the contract: tests cut parts out by position. Index 1
        // is the name, indexes 4 to 7 are the two items (TType1, TFID1, TType2, TFID2). A pair
        // inserted before them shifts those cuts to the wrong entries. The count item carries
        // field id 0 because it totals no field.
        return {{"DID", Id(did)},
                {"Name", Str(name)},
                {"GT", Str(type)},
                {"GFID1", Str(std::to_string(title).c_str())},
                {"TType1", Str("Count")},
                {"TFID1", Str("0")},
                {"TType2", Str("Max")},
                {"TFID2", Str(std::to_string(amount).c_str())},
                {"SID", Str("r")}};
    }
    int32_t Count()
    {
        // Counts a missing list as zero graphs, so the method also works before the first graph is
        // stored. Graph below has no such check and needs a list, which a successful Add leaves
        // behind.
        HDBGraphs* list = FindGraphs(Inner());
        return list ? list->GetCount() : 0;
    }
    HDBGraph* Graph(uint32_t id) { return FindGraphs(Inner())->GetGraph(id); }
    uint32_t Added(const char* name, const char* type = "bar")
    {
        // A stored graph is answered with its id as decimal digits, a refusal with text holding
        // "code". The id is parsed after that test because std::stoul throws on text without
        // leading digits. A refusal fails the expectation and yields 0.
        const std::string answer = Call(command, "Add", Form(name, type));
        EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
        return answer.find("code") == std::string::npos ? static_cast<uint32_t>(std::stoul(answer)) : 0;
    }
    HDBTotalingTree* Tree(const char* method, const Parameters& parameters, const std::vector<HValue>& arguments)
    {
        // Call hands the object back through its last argument. The cast yields null both for a
        // refused call and for an object of another class, so callers assert on the pointer before
        // they use it.
        HObject* object = nullptr;
        EXPECT_EQ(Call(command, method, parameters, arguments, &object), "(object)") << method;
        return dynamic_cast<HDBTotalingTree*>(object);
    }
    // The document read by Python's json module: "success" and the number
    // of chart records, or the reader's complaint.
    std::string ReadByPython(const std::string& json)
    {
        const std::string path = scratch / "graph.json";
        // The stream is a temporary, closed and flushed at the end of this statement. Python
        // therefore finds the whole document when it opens the path.
        std::ofstream(path) << json;
        // Prints two words, such as "True 3" and a line end; -1 replaces the count when the result
        // is no object with records. Standard error is joined to the output, so a parse failure
        // appears in the compared text instead of leaving an empty string.
        const std::string command = "/usr/bin/python3 -c \"import json,sys; d=json.load(open(sys.argv[1], "
                                    "encoding='utf-8')); r=d['result']; print(d['success'], "
                                    "len(r['records']) if isinstance(r, dict) and 'records' in r else -1)\" " +
                                    path + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        return out;
    }

    HDBGraphCommand command;
};

TEST_F(HDBGraphCommandTest, EveryMethodNameInAnyCaseReachesItsMethod)
{
    // One graph has to exist first, so that the calls below carry a real GRID.
    const uint32_t id = Added("Sales");
    const std::vector<const char*> names = {"Add",      "Modify",          "Copy",
                                            "Delete",   "EnableAccess",    "CheckAlive",
                                            "Totaling", "PreviewTotaling", "GetTotalingJsonViewer",
                                            "GetTotalingQueryID"};
    std::vector<DispatchRow> expected;
    for (const char* name : names)
        expected.push_back({name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // The answers stand in the order of names, so the indexes below depend on that list: 0 is Add,
    // 5 is CheckAlive, 8 is GetTotalingJsonViewer. A name inserted in the middle moves them.
    const std::vector<std::string> answers =
        GuestAnswersInAnyCase(command, names, {{"DID", Id(did)}, {"GRID", Id(id)}}, {Id(id), Int(1)});
    EXPECT_EQ(answers[0], "code 10102") << "Add";
    EXPECT_EQ(answers[5], "1") << "CheckAlive";
    EXPECT_EQ(answers[8], "(object)") << "GetTotalingJsonViewer";
    // The guest's round ran Add, Copy and Delete too; the one graph made above is still the whole
    // list.
    EXPECT_EQ(Count(), 1);
}

TEST_F(HDBGraphCommandTest, TheFormPacksItsGroupsAndItems)
{
    const std::string titleText = std::to_string(title), amountText = std::to_string(amount);
    // Blank slots lie between the filled ones on purpose. Level 3 is the first with a field, so it
    // must arrive at index 0 with its own date format "y", not the "ym" left over in blank level
    // 2. Item 1 has a field but no type and is dropped, item 3 is absent, so items 2 and 4 arrive
    // at indexes 0 and 1.
    const Parameters form = {{"GFID1", Str("")},         {"GFID2", Str("")},
                             {"DateFormatGFID2", Str("ym")}, {"GFID3", Str(titleText.c_str())},
                             {"DateFormatGFID3", Str("y")},  {"IsSeparateItemsGFID3", Str("on")},
                             {"TType1", Str("")},           {"TFID1", Str(amountText.c_str())},
                             {"TType2", Str("Count")},      {"TFID2", Str("0")},
                             {"TType4", Str("Max")},        {"TFID4", Str(amountText.c_str())},
                             {"Name", Str("Packed")},       {"GT", Str("column")},
                             {"ST", Str("percent")},        {"Order", Str("1")}};
    // The reader takes no arguments and reads the shared request arguments, so the form has to be
    // in place before the reader is made.
    for (const auto& [name, value] : form)
        GetRequestArgs().Add(name.c_str())->GetValue() = value;
    {
        const HDBGraphCGIParameter reader;
        EXPECT_EQ(reader.GetGroupCount(), 1);
        EXPECT_STREQ(reader.GetGroupFID(0).GetString(), titleText.c_str());
        EXPECT_STREQ(reader.GetGroupDateFormat(0).GetString(), "y");
        EXPECT_EQ(reader.GetGroupIsSeparateItems(0).GetInt(), 1);
        // Indexes past the packed entries, and a negative one, give an empty value or 0. Index 1
        // was blank level 2 of the form before packing, so an entry here would mean that the gaps
        // were kept.
        EXPECT_TRUE(reader.GetGroupFID(1).IsEmpty());
        EXPECT_TRUE(reader.GetGroupFID(3).IsEmpty());
        EXPECT_TRUE(reader.GetGroupFID(-1).IsEmpty());
        EXPECT_EQ(reader.GetItemCount(), 2);
        EXPECT_STREQ(reader.GetItemType(0).GetString(), "Count");
        EXPECT_EQ(reader.GetItemFID(0), 0u);
        EXPECT_STREQ(reader.GetItemType(1).GetString(), "Max");
        EXPECT_EQ(reader.GetItemFID(1), amount);
        EXPECT_TRUE(reader.GetItemType(2).IsEmpty());
        EXPECT_EQ(reader.GetItemFID(10), 0u);
        EXPECT_EQ(reader.GetOrder(), 1);
        EXPECT_STREQ(reader.GetGraphType().GetString(), "column");
        EXPECT_STREQ(reader.GetStackType().GetString(), "percent");
        EXPECT_TRUE(reader.GetCFID().IsEmpty());
    }
    // Remove is repeated until it reports nothing left, so that a name held more than once goes
    // entirely and nothing of this form stays behind in the request arguments.
    for (const auto& [name, value] : form)
        while (GetRequestArgs().Remove(name.c_str())) {
        }
}

TEST_F(HDBGraphCommandTest, AddModifyCopyAndDeleteFromTheForm)
{
    const uint32_t sales = Added("Sales");
    EXPECT_EQ(Graph(sales)->GetTotalingTypeCount(), 2);
    EXPECT_EQ(Graph(sales)->GetGroupFID(0).GetDWord(), title);
    // The same form a second time: the name "Sales" is taken, so no second graph is made.
    EXPECT_EQ(Call(command, "Add", Form("Sales")), "code 13840");
    const uint32_t pie = Added("Pie", "pie");
    EXPECT_EQ(Graph(pie)->GetTotalingTypeCount(), 1) << "a pie keeps its first item";
    Parameters nameless = Form("x");
    // Index 1 of the form is the name.
    nameless.erase(nameless.begin() + 1);
    EXPECT_EQ(Call(command, "Add", nameless), "code 10204");
    Parameters pivot = Form("Pivot", "pivot");
    EXPECT_EQ(Call(command, "Add", pivot), "code 10204") << "a pivot without a cross field";
    // Sales and Pie. The duplicate, the nameless form and the pivot added nothing.
    EXPECT_EQ(Count(), 2);

    Parameters modify = Form("Renamed", "line");
    // GRID goes in last so that modify.back() can swap it for an unknown id further down.
    modify.push_back({"GRID", Id(sales)});
    EXPECT_EQ(Call(command, "Modify", modify), std::to_string(sales));
    EXPECT_EQ(Graph(sales)->GetName(), "Renamed");
    EXPECT_STREQ(Graph(sales)->GetType(), "line");
    modify.back().second = Int(999999);
    EXPECT_EQ(Call(command, "Modify", modify), "code 501");

    const std::string copy = Call(command, "Copy", {{"DID", Id(did)}, {"GRID", Id(sales)}});
    ASSERT_EQ(copy.find("code"), std::string::npos) << copy;
    // The copy takes the name the graph has now, after the change, and adds " - 1".
    EXPECT_EQ(Graph(static_cast<uint32_t>(std::stoul(copy)))->GetName(), "Renamed - 1");
    EXPECT_EQ(Call(command, "Copy", {{"DID", Id(did)}, {"GRID", Int(999999)}}), "code 501");
    EXPECT_EQ(Call(command, "Delete", {{"DID", Id(did)}, {"GRID", Id(sales)}}), "(null)");
    EXPECT_EQ(FindGraphs(Inner())->GetGraph(sales), nullptr);
    // Two graphs, plus the copy, minus the deleted one. The copy of an unknown id added none.
    EXPECT_EQ(Count(), 2);
}

TEST_F(HDBGraphCommandTest, ChangesNeedTheDesignRightAndTheFormKey)
{
    const uint32_t sales = Added("Sales");
    // The form differs from the stored graph in its name, so a change that slipped through would
    // show below as "Renamed".
    Parameters modify = Form("Renamed");
    modify.push_back({"GRID", Id(sales)});
    ExpectChangesRefused(command, {
        {"Add", Form("Other")},
        {"Modify", modify},
        {"Copy", {{"DID", Id(did)}, {"GRID", Id(sales)}}},
        {"Delete", {{"DID", Id(did)}, {"GRID", Id(sales)}}},
    });
    As(owner);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Graph(sales)->GetName(), "Sales");
}

TEST_F(HDBGraphCommandTest, AGraphIsAliveWhileItsFieldsAreAndShownToWhoMayReadThem)
{
    const uint32_t sales = Added("Sales");
    // An unknown graph is answered differently by the two methods: CheckAlive says 0, EnableAccess
    // refuses with a code.
    const struct {
        const char* method;
        HObject* actor;
        uint32_t graph;
        const char* answer;
    } before[] = {
        {"CheckAlive", owner, sales, "1"},
        {"CheckAlive", owner, 999999, "0"},
        {"EnableAccess", owner, sales, "1"},
        {"EnableAccess", owner, 999999, "code 501"},
    };
    for (const auto& c : before)
        EXPECT_EQ(Call(command, c.method, {{"DID", Id(did)}}, {Id(c.graph)}), c.answer) << c.method << " " << c.graph;
    // The largest amount may be read by the owner only.
    Entry(Grant(Field(amount), 0), owner, HDBBaseAccess::kAll);
    // One of the graph's two items is the maximum of the amount field. A reader shut out of that
    // field is shut out of the graph, while the graph stays alive because the field still exists.
    As(second);
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", Id(did)}}, {Id(sales)}), "0");
    EXPECT_EQ(Call(command, "CheckAlive", {{"DID", Id(did)}}, {Id(sales)}), "1");
    As(owner);
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", Id(did)}}, {Id(sales)}), "1");
    // With the field gone the graph is dead for the owner too. It is still stored, so EnableAccess
    // answers 0 and not the refusal for an unknown graph.
    InterfaceOf<HCollection>(Inner()->GetObject("Fields"))->Remove(Field(amount));
    EXPECT_EQ(Call(command, "CheckAlive", {{"DID", Id(did)}}, {Id(sales)}), "0");
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", Id(did)}}, {Id(sales)}), "0");
}

TEST_F(HDBGraphCommandTest, StoredGraphsAndTheGraphBeingEditedAreTotaled)
{
    // More than 100 records, so that the capped preview (100) and the full totaling of the stored
    // graph (130) give different counts.
    InsertOrders(130);
    const uint32_t sales = Added("Sales");
    HDBTotalingTree* stored =
        Tree("Totaling", {}, {Id(did), Id(sales), Str(""), Int(0), Str(""), Str(""), Int(0), Int(0)});
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetRecordCount(), 130);
    EXPECT_EQ(stored->GetChildCount(), 3);
    EXPECT_EQ(Call(command, "Totaling", {}, {Id(did), Int(999999)}), "code 501");

    // The edited graph by an owner who is no administrator of the system:
    // at most 100 records, and the form is kept as the user's graph.
    HDBTotalingTree* preview = Tree("PreviewTotaling", Form("Draft"), {Id(did), Int(0)});
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetRecordCount(), 100);
    HDBGraph* draft = GetGraphDraft();
    EXPECT_EQ(draft->GetName(), "Draft");
    EXPECT_EQ(draft->GetTotalingTypeCount(), 2);
    EXPECT_EQ(ReadByPython(HDBTotalingTreeJsonViewer::MakeJson(did, *draft, *preview, nullptr)), "True 3\n");

    // A form without items is refused before anything is totaled.
    Parameters empty = Form("Draft");
    // Indexes 4 up to but not including 8 are the type and field of both items; name, graph type
    // and level stay.
    empty.erase(empty.begin() + 4, empty.begin() + 8);
    EXPECT_EQ(Call(command, "PreviewTotaling", empty, {Id(did), Int(0)}), "code 10204");

    // Records only their creators may read: the second user's preview counts
    // his own, a guest has no graph being edited.
    HDBAccess* setting = FindAccess(Inner());
    setting->SetAllBits(0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    As(second);
    // This call totals the stored graph, with the two leading arguments alone; the longer call
    // above also passes the trailing ones. Of the 130 records 65 are the second user's.
    HDBTotalingTree* own = Tree("Totaling", {}, {Id(did), Id(sales)});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetRecordCount(), 65);
    As(nullptr);
    EXPECT_EQ(Call(command, "PreviewTotaling", Form("Draft"), {Id(did), Int(0)}), "code 501");
}

// The clicked part of a chart comes back as "fid0", "value0", ... up to the
// first level without a field id; the new draft adds them as a condition
// group to the search the graph was made from, which stays as it was.
TEST_F(HDBGraphCommandTest, TheClickedPartOfAChartBecomesANewSearchDraft)
{
    system.fileDirectory = scratch.Path();
    // Gives the conditions of one list of a draft as "field operator value" texts, or the single
    // entry "(no draft)" when the acting user cannot have the draft.
    const auto conditions = DraftConditionTexts;
    const std::string t = std::to_string(title);
    // An empty drill-down gives a fresh key for the graph's own search.
    const std::string baseKey = Call(command, "GetTotalingQueryID", {}, {Id(did), Str(""), Int(0), Str("")});
    // rfind from position 0 matches at the start alone, so "code" further inside a key would not
    // be taken for a refusal.
    ASSERT_EQ(baseKey.rfind("code", 0), std::string::npos) << baseKey;
    ASSERT_NE(baseKey, "(null)");
    HDBSearchDraft base;
    base.AddCondition(1, Id(amount), Str("3"), "GE");
    base.Save(baseKey.c_str());

    // Level 2 is filled behind blank level 1 on purpose. Code that skipped blanks instead of
    // stopping would add a second condition on the amount field with the value 5.
    const Parameters clicked = {{"fid0", Str(t.c_str())},   {"value0", Str("north")}, {"fieldType0", Str("String")},
                                {"fid1", Str("")},          {"value1", Str("x")},     {"fieldType1", Str("String")},
                                {"fid2", Id(amount)},       {"value2", Str("5")},     {"fieldType2", Str("Number")}};
    const std::string key = Call(command, "GetTotalingQueryID", clicked, {Id(did), Str(baseKey.c_str()), Int(0), Str("")});
    ASSERT_EQ(key.rfind("code", 0), std::string::npos) << key;
    ASSERT_NE(key, baseKey);
    const std::string a = std::to_string(amount);
    EXPECT_EQ(conditions(key, "Conditions"), std::vector<std::string>{a + " GE 3"});
    EXPECT_EQ(conditions(key, "Conditions2"), std::vector<std::string>{t + " EQ north"}) << "up to the first gap";
    EXPECT_EQ(conditions(baseKey, "Conditions"), std::vector<std::string>{a + " GE 3"});
    EXPECT_TRUE(conditions(baseKey, "Conditions2").empty()) << "the base draft is left as it was";

    // Another user's draft is no base of his.
    As(second);
    EXPECT_EQ(conditions(baseKey, "Conditions"), std::vector<std::string>{"(no draft)"});
    const std::string theirs =
        Call(command, "GetTotalingQueryID", clicked, {Id(did), Str(baseKey.c_str()), Int(0), Str("")});
    // Without a usable base the clicked part lands in the first list, "Conditions". With the
    // owner's base it went to "Conditions2", beside the condition taken over.
    EXPECT_EQ(conditions(theirs, "Conditions"), std::vector<std::string>{t + " EQ north"})
        << "nothing of the owner's search reaches him";
    As(owner);
}

TEST_F(HDBGraphCommandTest, TheJsonWriterIsTheCommandsOwn)
{
    // These locals hide the fixture's user of the same name. Two calls must give one pointer: the
    // writer belongs to the command, so a caller borrows it and must not delete it.
    HObject* first = nullptr;
    HObject* second = nullptr;
    EXPECT_EQ(Call(command, "GetTotalingJsonViewer", {}, {}, &first), "(object)");
    EXPECT_EQ(Call(command, "GetTotalingJsonViewer", {}, {}, &second), "(object)");
    EXPECT_EQ(first, second);
    EXPECT_NE(dynamic_cast<HDBTotalingTreeJsonViewer*>(first), nullptr);
}

} // namespace
