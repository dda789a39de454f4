// The view format dialog's answers stored into a view's column formats: one
// column with every attribute, several columns with only the attributes
// their types take, refusals that change nothing, and the design right.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/views/DBViewFormatSettings.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HProperties.h"

namespace {

std::string Setting(HObject* entry, const char* child, const char* name)
{
    HObject* holder = child ? (entry ? entry->GetObject(child) : nullptr) : entry;
    const HValue* value = holder ? holder->GetProperty(name) : nullptr;
    if (!value || value->GetTag() == HValue::kEmpty)
        return "<none>";
    return value->GetString();
}

class DBViewFormatSettingsTest : public DBDesignRightTest {
protected:
    // The base set-up runs first because AddView works on did, which this class takes over from
    // its base.
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        viewID = AddView(did, "List");
    }
    // Old answers are deleted first, so a call sees just the list given here. Entries are added,
    // not assigned by name, which lets FIDS occur several times, once for each column.
    void Arguments(const std::vector<std::pair<const char*, const char*>>& values)
    {
        args.DeleteAll();
        for (const auto& [name, text] : values)
            args.Add(name)->GetValue() = HValue().SetString(text);
    }
    HDBView* View() { return FindViews(inner)->GetView(viewID); }
    uint32_t viewID = 0;
    HProperties args;
};

const std::vector<std::pair<const char*, const char*>> kEveryAttribute = {
    {"Width", "120"},         {"BgColor", "#ffcccc"},   {"Align", "right"},          {"VAlign", "top"},
    {"Chop", "20"},           {"Size", "2"},            {"Color", "navy"},           {"Bold", "1"},
    {"Italic", "1"},          {"Underline", "1"},       {"FieldNameBgColor", "#ccc"}, {"FieldNameSize", "1"},
    {"FieldNameColor", "red"}, {"FormatThumbnail", "1"}, {"Thumbnail", "1"},         {"ThumbWidth", "64"},
    {"ThumbHeight", "0"},     {"EnableRichText", "on"}, {"FormatType", "1"},        {"Type", "YMDHM"},
    {"FormatFile", "1"},      {"Inline", "1"},
};

TEST_F(DBViewFormatSettingsTest, OneColumnTakesEveryAttribute)
{
    HDBField* field = NewField("String");
    Arguments(kEveryAttribute);
    // A field's column is named by its id as an integer; a built-in column such as CTime is named
    // by text.
    SetViewFormat(did, viewID, HValue().SetInt(static_cast<int32_t>(field->GetID())), args);
    HObject* entry = View()->FindFieldFormat(field);
    const struct {
        const char* child;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Cell", "Width", "120"},         {"Cell", "BgColor", "#ffcccc"}, {"Cell", "Align", "right"},
        {"Cell", "VAlign", "top"},        {"Cell", "NoWrap", "1"},        {"Cell", "Chop", "20"},
        {"Font", "Size", "2"},            {"Font", "Color", "navy"},      {"Style", "Bold", "1"},
        {"Style", "Italic", "1"},         {"Style", "Underline", "1"},    {"FieldName", "BgColor", "#ccc"},
        {"FieldName", "Size", "1"},       {"FieldName", "Color", "red"},  {"Thumbnail", "Thumbnail", "1"},
        {"Thumbnail", "Width", "64"},     {"Thumbnail", "Height", "<none>"},
        {nullptr, "EnableRichText", "1"}, {nullptr, "Type", "YMDHM"},     {nullptr, "Inline", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Setting(entry, c.child, c.name), c.expected) << (c.child ? c.child : "") << "." << c.name;
    // Just the presence of the setting matters here, so the test does not tie itself to its value.
    EXPECT_NE(Setting(entry, "FieldName", "NoWrap"), "<none>");

    // Wrapping on and nothing else: the children without a setting go.
    Arguments({{"Wrap", "1"}, {"FieldNameWrap", "1"}});
    // The entry found before is read again below without a new lookup, so the test relies on this
    // call changing the same object and not replacing it.
    SetViewFormat(did, viewID, HValue().SetInt(static_cast<int32_t>(field->GetID())), args);
    for (const char* child : {"Cell", "Font", "Style"})
        EXPECT_EQ(entry->GetObject(child), nullptr) << child;
    EXPECT_EQ(Setting(entry, "FieldName", "NoWrap"), "<none>");
    EXPECT_EQ(Setting(entry, nullptr, "EnableRichText"), "<none>");

    SetViewFormat(did, viewID, HValue().SetString("CTime"), args);
    // A text column keeps its format on the view itself, under "Format" and the column's name. The
    // qualified call picks HTarget's own lookup.
    EXPECT_NE(View()->HTarget::GetObject("FormatCTime"), nullptr);
    // An empty column value is refused with 101, a view id that is not there with 501.
    EXPECT_EQ(ThrownCode([&] { SetViewFormat(did, viewID, HValue(), args); }), 101);
    EXPECT_EQ(ThrownCode([&] { SetViewFormat(did, 9999, HValue().SetString("CTime"), args); }), 501);
}

TEST_F(DBViewFormatSettingsTest, SeveralColumnsTakeWhatTheirTypesTake)
{
    HDBField* text = NewField("String");
    HDBField* flag = NewField("Boolean");
    std::vector<std::pair<const char*, const char*>> values = kEveryAttribute;
    // The value list holds bare character pointers, so these strings must live at least until
    // Arguments has read them.
    const std::string textID = std::to_string(text->GetID()), flagID = std::to_string(flag->GetID());
    values.push_back({"FIDS", textID.c_str()});
    values.push_back({"FIDS", flagID.c_str()});
    values.push_back({"FIDS", "CTime"});
    Arguments(values);
    // No column is passed: the three FIDS entries choose two fields and CTime, and all three get
    // the same answers.
    SetViewFormats(did, viewID, args);

    HObject* t = View()->FindFieldFormat(text);
    HObject* b = View()->FindFieldFormat(flag);
    HObject* c = View()->GetInfoFormat(HDBView::kCTime);
    // The same answers end differently by type: the String field takes wrapping, chopping, font
    // and style but no rich text, Type or Inline; the Boolean field keeps background, field name
    // and thumbnail but no font; CTime takes Type and a font color but no wrapping or chopping.
    const struct {
        HObject* entry;
        const char* child;
        const char* name;
        const char* expected;
    } cases[] = {
        {t, "Cell", "NoWrap", "1"},     {t, "Cell", "Chop", "20"},      {t, "Font", "Size", "2"},
        {t, "Font", "Color", "navy"},   {t, "Style", "Bold", "1"},      {t, nullptr, "EnableRichText", "<none>"},
        {t, nullptr, "Type", "<none>"}, {t, nullptr, "Inline", "<none>"},
        {b, "Cell", "NoWrap", "<none>"}, {b, "Cell", "Chop", "<none>"}, {b, "Cell", "BgColor", "#ffcccc"},
        {b, "Font", "Size", "<none>"},  {b, "Font", "Color", "<none>"}, {b, "Style", "Bold", "<none>"},
        {b, "FieldName", "Color", "red"}, {b, "Thumbnail", "Width", "64"},
        {c, "Cell", "NoWrap", "<none>"}, {c, "Cell", "Chop", "<none>"}, {c, nullptr, "Type", "YMDHM"},
        {c, "Font", "Color", "navy"},
    };
    for (const auto& cs : cases)
        EXPECT_EQ(Setting(cs.entry, cs.child, cs.name), cs.expected) << (cs.child ? cs.child : "") << "." << cs.name;
}

TEST_F(DBViewFormatSettingsTest, AMissingFieldRefusesEveryColumn)
{
    HDBField* text = NewField("String");
    const std::string textID = std::to_string(text->GetID());
    // The good column stands before the missing one, so storing columns one by one while checking
    // them would already have changed the first.
    Arguments({{"BgColor", "red"}, {"FIDS", textID.c_str()}, {"FIDS", "9999"}});
    // Committing and counting come after the set-up, so a difference found later can come only
    // from the refused call.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(ThrownCode([&] { SetViewFormats(did, viewID, args); }), 501);
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(DBViewFormatSettingsTest, EveryChangeNeedsTheDesignRight)
{
    HDBField* text = NewField("String");
    const std::string textID = std::to_string(text->GetID());
    // One set of answers serves both rows: SetViewFormat is told its column directly,
    // SetViewFormats finds it in FIDS.
    Arguments({{"BgColor", "red"}, {"FIDS", textID.c_str()}});
    ExpectDesignRightTable({
        {"SetViewFormat", [&] { SetViewFormat(did, viewID, HValue().SetString("MTime"), args); }},
        {"SetViewFormats", [&] { SetViewFormats(did, viewID, args); }},
    });
}

} // namespace
