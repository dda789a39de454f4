// Totals as JSON: each document of a table of graphs and trees is read by
// Python's json module (the reference reader; strict, so a raw control
// character in a string fails) and compared with the document written here
// from the layout rules; group names with quotes, backslashes, control
// characters and "</script>" come out as plain strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "db/totals/TotalingTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalingTreeJsonViewer.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "objects/model/HRecord.h"
#include "PythonReference.h"

namespace {

// The values 0 to 4 are passed on as the totaling kinds, so the order of the names must not
// change.
enum { kTotal, kAve, kMax, kMin, kCount };

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found at every
// position.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "same", or what Python read, or its error.
std::string PythonCompare(const std::string& ours, const std::string& expected, const std::string& folder)
{
    const std::string a = folder + "/ours.json";
    const std::string b = folder + "/expected.json";
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete before Python opens them.
    std::ofstream(a, std::ios::binary) << ours;
    std::ofstream(b, std::ios::binary) << expected;
    // Parsed values are compared, so spacing, the order of keys and the way a character is escaped
    // make no difference. Error output is merged into the result, which makes a parse failure show
    // up in the test message. The paths stand in single quotes, so the folder name must not
    // contain one.
    const std::string command =
        "/usr/bin/python3 -c \"import json,sys; a=json.load(open(sys.argv[1],encoding='utf-8')); "
        "b=json.load(open(sys.argv[2],encoding='utf-8')); "
        "print('same' if a==b else json.dumps(a,ensure_ascii=False,sort_keys=True))\" '" +
        a + "' '" + b + "' 2>&1";
    return CommandOutput(command);
}

// Each case needs a stored graph, which gives type, items and groups, and a tree filled by hand
// through Add, which gives the numbers. The two must agree in their fields and items, because
// MakeJson reads both to produce one document.
class HDBTotalingTreeJsonViewerTest : public DBTotalingTest {
protected:
    void SetUp() override
    {
        DBTotalingTest::SetUp();
        record = dynamic_cast<HRecord*>(store->CreateObject(HDBRecord::kClassName));
        // This unit belongs to the database. The expected documents show counts as bare numbers,
        // so it must not appear in them.
        inner->SetProperty("Unit", "件");
        HDBField* number = FindField(inner, ids["Number"]);
        number->SetProperty("Name", "Amount");
        // The decimals and the unit show up in the formatted totals, as in "5.00円".
        number->SetProperty("Decimal", 2);
        number->SetProperty("Unit", "円");
        FindField(inner, ids["String"])->SetProperty("Name", "Title");
        // A field name with quotes, a backslash and a closing tag puts the escaping of labels to
        // the test, besides that of group values.
        FindField(inner, ids["Boolean"])->SetProperty("Name", "Paid \"q\" \\ </script>");
    }
    HDBGraph* Graph(const char* type)
    {
        HDBGraph* graph = GetOrCreateGraphs(inner)->NewGraph();
        graph->SetType(type);
        return graph;
    }
    void Add(HDBTotalingTree& tree, const char* field, const HValue& group, const std::vector<HValue>& items)
    {
        if (field)
            record->SetValue(ids.at(field), group);
        // The column starts as null for each record, since none of these trees has a cross group.
        HDBTotalingHTreeNode* column = nullptr;
        tree.AddRecord(inner, record, items, column);
    }
    HRecord* record = nullptr;
};

TEST_F(HDBTotalingTreeJsonViewerTest, DocumentsReadBackInPythonAsTheLayoutSays)
{
    // A pie of an average grouped by a Boolean, for a stored graph's page:
    // 0 is unchecked, 1 checked.
    HDBGraph* pie = Graph("pie");
    pie->AddTotaling(inner, ids["Number"], "Ave");
    pie->AddGroupFID(inner, Id(ids["Boolean"]), "", HValue());
    auto* byBoolean = CreateTotalingTree(ids["Number"], kAve, false);
    // Two decimals are set for the item, yet the average is expected with three, as "4.000" and as
    // decimal 3 in the view format.
    byBoolean->SetItemDecimal(0, 2);
    byBoolean->SetSubFieldID(1, Id(ids["Boolean"]));
    // The checked group gets 1 and 2 and averages 1.500; the unchecked one gets 4. The checked
    // group is added first but expected second, so the output follows the group value and not the
    // order of arrival.
    Add(*byBoolean, "Boolean", HValue().SetInt(1), {HValue().SetInt(1)});
    Add(*byBoolean, "Boolean", HValue().SetInt(0), {HValue().SetInt(4)});
    Add(*byBoolean, "Boolean", HValue().SetInt(1), {HValue().SetInt(2)});
    HDBTotalingJsonView view;
    view.vid = "3";
    view.reverse = true;  // no sort id: no "rev"
    // The text arrives URL-encoded: the plus becomes a space and %22 a quote, so the document
    // holds a b".
    view.text = "a+b%22";

    // A table of a count and a total grouped by titles that hold markup,
    // quotes, a backslash and a control character.
    HDBGraph* table = Graph("table");
    table->AddTotaling(inner, 0, "Count");
    table->AddTotaling(inner, ids["Number"], "Total");
    table->AddGroupFID(inner, Id(ids["String"]), "", HValue());
    auto* byTitle = CreateTotalingTree(0, kCount, false);
    // The count uses item 0 without a field; the total is put in item 1, and the item count is
    // raised to 2 to match the graph's two items.
    byTitle->SetItem(1, ids["Number"], kTotal);
    byTitle->SetItemCount(2);
    byTitle->SetItemDecimal(1, 2);
    byTitle->SetSubFieldID(1, Id(ids["String"]));
    Add(*byTitle, "String", HValue().SetString("</script>"), {HValue(), HValue().SetInt(5)});
    Add(*byTitle, "String", HValue().SetString("q\"\\"), {HValue(), HValue().SetInt(7)});
    // The record has no amount: it raises the count of its group to 2 but leaves the total at
    // 7.00. Over all four records the total is 5 + 7 + 1.5 = 13.50.
    Add(*byTitle, "String", HValue().SetString("q\"\\"), {HValue(), HValue()});
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    Add(*byTitle, "String", HValue().SetString("a\x01" "b"), {HValue(), HValue().SetReal(1.5)});

    // A pie without groups: the root is the one record.
    HDBGraph* plain = Graph("pie");
    plain->AddTotaling(inner, 0, "Count");
    auto* whole = CreateTotalingTree(0, kCount, false);
    for (int n = 0; n < 3; ++n)
        Add(*whole, nullptr, HValue(), {HValue()});

    // Already escaped for JSON, because it is pasted inside the strings of the expected documents.
    // An escaped slash reads the same as a plain one.
    const std::string paid = R"(Paid \"q\" \\ <\/script>)";
    const struct {
        const char* name;
        HDBGraph* graph;
        HDBTotalingTree* tree;
        const HDBTotalingJsonView* view;
        std::string expected;
    } cases[] = {
        {"pie by Boolean", pie, byBoolean, &view, R"J({"result": {
            "urlParams": {"did": "$DID", "vid": "3", "text": "a b\""},
            "records": [
              {"id": "0", "totalings": {"0": {"id": "0", "value": "4.000", "formattedValue": "4.000円"}},
               "categories": {"0": {"id": "0", "value": "$PAID（チェックなし）"}},
               "queryParams": {"fields": {"0": {"fid": "$BOOL", "fieldType": "Boolean", "value": "0"}}}},
              {"id": "1", "totalings": {"0": {"id": "0", "value": "1.500", "formattedValue": "1.500円"}},
               "categories": {"0": {"id": "0", "value": "$PAID（チェックあり）"}},
               "queryParams": {"fields": {"0": {"fid": "$BOOL", "fieldType": "Boolean", "value": "1"}}}}],
            "schema": {
              "categories": {"0": {"id": "0", "label": "$PAID", "fieldType": "Boolean"}},
              "totalings": {"0": {"id": "0", "label": "平均(Amount)", "type": "Ave", "fieldType": "Number",
                 "viewFormat": {"decimal": 3, "comma": false, "minus": "", "prefix": "", "suffix": "円"}}}}},
            "success": true})J"},
        {"table by title", table, byTitle, nullptr, R"J({"result": {
            "xTotaling": {"layer": "0", "totalings": ["4", "13.50円"], "childs": [
              {"layer": "1", "totalings": ["1", "5.00円"], "fieldValue": "</script>", "subtotalings": []},
              {"layer": "1", "totalings": ["1", "1.50円"], "fieldValue": "a\u0001b", "subtotalings": []},
              {"layer": "1", "totalings": ["2", "7.00円"], "fieldValue": "q\"\\", "subtotalings": []}]},
            "yTotaling": {"records": [{"value": "4"}, {"value": "13.50円"}]},
            "schema": {
              "totalings": [{"label": "件数", "type": "Count"},
                            {"label": "合計(Amount)", "type": "Total", "fieldType": "Number"}],
              "xCategories": {"1": {"layer": "1", "label": "Title", "fieldType": "String"}}},
            "viewSettings": {"isShowTotal": true}},
            "success": true})J"},
        {"pie without groups", plain, whole, nullptr, R"J({"result": {
            "records": [{"id": "0", "totalings": {"0": {"id": "0", "value": "3", "formattedValue": "3"}},
                         "categories": {}}],
            "schema": {"categories": {}, "totalings": {"0": {"id": "0", "label": "件数", "type": "Count"}}}},
            "success": true})J"},
    };
    for (const auto& c : cases) {
        // The view is given only for the pie by Boolean; with null the document carries neither
        // urlParams nor queryParams.
        const std::string ours = HDBTotalingTreeJsonViewer::MakeJson(did, *c.graph, *c.tree, c.view);
        std::string expected = Replaced(c.expected, "$PAID", paid);
        expected = Replaced(expected, "$DID", std::to_string(did));
        expected = Replaced(expected, "$BOOL", std::to_string(ids["Boolean"]));
        EXPECT_EQ(PythonCompare(ours, expected, scratch.Path()), "same") << c.name << "\n" << ours;
        // Checked on the raw text, since Python reads an escaped and a plain slash as the same
        // string and the comparison above could not tell them apart.
        EXPECT_EQ(ours.find("</"), std::string::npos) << c.name << ": a script element could end here";
        // The cast matters where char is signed: the bytes of Japanese text would be negative
        // there and fail the comparison.
        for (char ch : ours)
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.name << ": a raw control character";
    }
}

TEST_F(HDBTotalingTreeJsonViewerTest, BooleanGroupValuesAreCheckedOnlyWhenSet)
{
    // A number and a string must give the same answer, and an empty value counts as unchecked and
    // not as a missing value.
    const struct {
        HValue value;
        const char* suffix;
    } cases[] = {
        {HValue().SetInt(0), "（チェックなし）"},   {HValue(), "（チェックなし）"},
        {HValue().SetString("0"), "（チェックなし）"}, {HValue().SetString(""), "（チェックなし）"},
        {HValue().SetInt(1), "（チェックあり）"},   {HValue().SetString("1"), "（チェックあり）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGroupValue(inner, c.value, Id(ids["Boolean"]), nullptr, true),
                  std::string("Paid \"q\" \\ </script>") + c.suffix)
            << (c.value.IsEmpty() ? "<empty>" : c.value.GetString());
    // For a text field an empty group is a missing value; the last argument chooses between a
    // placeholder and an empty string.
    EXPECT_EQ(FormatGroupValue(inner, HValue(), Id(ids["String"]), nullptr, true), "(値なし)");
    EXPECT_EQ(FormatGroupValue(inner, HValue(), Id(ids["String"]), nullptr, false), "");
}

TEST_F(HDBTotalingTreeJsonViewerTest, AnItemWithoutItsFieldAndAGraphWithoutTypeFail)
{
    // The tree holds no records, so a failure can only come from the graph's type or from looking
    // up the item's field.
    auto* tree = CreateTotalingTree(ids["TimeSpan"], kTotal, false);
    HDBGraph* untyped = GetOrCreateGraphs(inner)->NewGraph();
    EXPECT_EQ(ThrownCode([&] { HDBTotalingTreeJsonViewer::MakeJson(did, *untyped, *tree, nullptr); }), 501);
    HDBGraph* graph = Graph("bar");
    graph->AddTotaling(inner, ids["TimeSpan"], "Total");
    // The same tree with a typed graph succeeds while the field exists, which ties the 501 at the
    // end to the field's removal.
    EXPECT_EQ(ThrownCode([&] { HDBTotalingTreeJsonViewer::MakeJson(did, *graph, *tree, nullptr); }), 0);
    auto* fields = dynamic_cast<HDBFields*>(inner->GetObject("Fields"));
    ASSERT_NE(fields, nullptr);
    fields->Remove(FindField(inner, ids["TimeSpan"]));
    EXPECT_EQ(ThrownCode([&] { HDBTotalingTreeJsonViewer::MakeJson(did, *graph, *tree, nullptr); }), 501);
}

}  // namespace
