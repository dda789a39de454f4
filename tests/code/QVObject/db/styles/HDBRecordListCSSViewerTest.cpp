// The record list and category style sheets on a real database: column,
// heading, footer, condition and row-condition rules of the screen and
// print writers, each compared with the text its rules give, and hostile
// stored cell formats, which must leave exactly the rules written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/styles/HDBRecordListCSSViewer.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/HDBView.h"
#include "StyleSheetTestSupport.h"

namespace {

// The same text that PutMonospaceFont writes for a modern browser. It is kept apart because nearly
// every expected value rule contains it.
const std::string kMono = "font-family:'MS Gothic',monospace;";

// Replaces every "@" by the number and every "$" by the second one.
std::string With(const std::string& pattern, uint32_t id, uint32_t second = 0)
{
    // The pattern is read once, character by character, so inserted digits are not looked at
    // again: "-@-$" with 7 and 9 becomes "-7-9". Without a second number a "$" becomes 0. Style
    // text has no other use for the two signs here.
    std::string text;
    for (char c : pattern)
        text += c == '@' ? std::to_string(id) : c == '$' ? std::to_string(second) : std::string(1, c);
    return text;
}

// The writer belongs to the caller, so one writer can be captured several times, and what was set
// on it, such as its alignments, carries over from one capture to the next.
std::string Captured(const std::function<void()>& write)
{
    CapturedOutput output;
    write();
    return output.Text();
}

// Fixture of one view with two fields: the number field has no format entry and shows the
// defaults, while the styled field has a cell format, a heading format and one condition. The
// expected texts of the tests follow from the values set here.
class HDBRecordListCSSViewerTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // Must come first: the database and the field helper used below are set up by the base.
        DBDesignRightTest::SetUp();
        view = GetOrCreateViews(inner)->NewView();
        number = NewField("Number");
        styled = NewField("String");
        HTarget* entry = view->GetFieldFormat(styled);
        // Yields the background, "text-align:center", "vertical-align:top" and, from the 1,
        // "white-space:nowrap" of the cell's rule.
        SetCellFormat(entry, 0, "#ccccff", "center", "top", 1, 0);
        // Size 1 is written as 120% on screen. The style flags after it stand for bold, italic and
        // underline, so the cell is italic and underlined but not bold.
        SetViewFont(entry, 1, "maroon");
        SetViewStyle(entry, 0, 1, 1);
        // The empty background leaves the heading its default #cccccc, and size 2 is written as
        // 150%. This call has to precede the setting of "NoWrap", since with a last argument of 0
        // it leaves the heading without that property, as the last test of the file shows.
        SetFieldNameFormat(entry, "", 2, "white", 0);
        // Only the presence of the heading's "NoWrap" counts, even a 0.
        dynamic_cast<HTarget*>(entry->GetObject("FieldName"))->SetProperty("NoWrap", 0);
        HDBConditionFormats* conditions = GetOrCreateConditionsOf(entry);
        condition = conditions->NewConditionFormat();
        // Only the background is set, so whatever else a condition rule contains comes from the
        // cell format or from defaults.
        condition->SetBgColor("#ffff00");
    }
    // Gives the list of conditions under the entry and makes it when it is absent, so SetUp can
    // use the result at once on a new entry.
    static HDBConditionFormats* GetOrCreateConditionsOf(HObject* entry)
    {
        return dynamic_cast<HDBConditionFormats*>(
            GetChildObject(entry, "Conditions", IFACE_COLLECTION, HDBConditionFormats::kClassName));
    }
    // SetUp fills these for each test; the fixture does not delete them.
    HDBView* view = nullptr;
    HDBField* number = nullptr;
    HDBField* styled = nullptr;
    HDBConditionFormat* condition = nullptr;
};

TEST_F(HDBRecordListCSSViewerTest, ScreenColumns)
{
    // Text and background have the same colour, so the text of a footer cell does not show. The
    // footer is the same for each field, with or without a format.
    const std::string footer = "#footer-@{white-space:nowrap;background-color:#cccccc;color:#cccccc;}\n";
    const struct {
        HDBField* field;
        HDBView* view;
        // Takes away the background of the heading only: the styled cell keeps #ccccff and the
        // footer keeps #cccccc.
        int32_t noBackground;
        // A prefix has to stand before each of the three selectors. On the first alone it would
        // leave the heading and footer rules applying outside the prefixed part of the page.
        const char* prefix;
        std::string expected;
    } cases[] = {
        // A Number column without any format entry.
        {number, view, 0, nullptr,
         ".record-value-@{text-align:right;" + kMono + "white-space:nowrap;font-size:100%;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;background-color:#cccccc;white-space:nowrap;"
         "font-size:100%;}\n" + footer},
        {number, nullptr, 1, "list",
         ".list .record-value-@{text-align:right;" + kMono + "white-space:nowrap;font-size:100%;}\n"
         ".list #fieldname-@{font-weight:bold;text-align:center;white-space:nowrap;font-size:100%;}\n"
         ".list " + footer},
        {styled, view, 0, nullptr,
         ".record-value-@{" + kMono + "background-color:#ccccff;text-align:center;vertical-align:top;"
         "white-space:nowrap;font-size:120%;color:maroon;font-style:italic;text-decoration:underline;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;background-color:#cccccc;font-size:150%;"
         "color:white;white-space:nowrap;}\n" + footer},
        {styled, view, 1, nullptr,
         ".record-value-@{" + kMono + "background-color:#ccccff;text-align:center;vertical-align:top;"
         "white-space:nowrap;font-size:120%;color:maroon;font-style:italic;text-decoration:underline;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;font-size:150%;color:white;white-space:nowrap;}\n" +
             footer},
    };
    for (const auto& c : cases) {
        // The view may be null; the columns then get the same defaults as a field without a format
        // entry.
        HDBRecordListCSSViewer writer(c.view);
        const std::string css = Captured([&] { writer.WriteCSS(c.field, c.noBackground, c.prefix); });
        EXPECT_EQ(css, With(c.expected, c.field->GetID()));
        // Counts the rules as well as comparing them: value, heading and footer. The condition of
        // the styled field is not among them, as WriteCondCSS writes it separately.
        EXPECT_TRUE(IsRuleSheet(css, 3));
    }
}

TEST_F(HDBRecordListCSSViewerTest, ConditionRulesSpellEveryFlag)
{
    HDBRecordListCSSViewer writer(view);
    // Alignment, vertical alignment and nowrap come from the cell format, while the condition's
    // #ffff00 takes the place of #ccccff. Size, weight, style and decoration are written even
    // though the condition sets none. Left out, they would let the cell rule's 120%, italic and
    // underline through wherever both rules match.
    EXPECT_EQ(Captured([&] { writer.WriteCondCSS(styled, nullptr); }),
              With(".record-value-@-${" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;"
                   "background-color:#ffff00;font-size:100%;font-weight:normal;font-style:normal;"
                   "text-decoration:none;}\n",
                   styled->GetID(), condition->GetID()));
    // A field without conditions writes nothing, not even an empty rule. Nor does a writer without
    // a view, which has no formats to look in.
    EXPECT_EQ(Captured([&] { writer.WriteCondCSS(number, nullptr); }), "");
    HDBRecordListCSSViewer noView(nullptr);
    EXPECT_EQ(Captured([&] { noView.WriteCondCSS(styled, nullptr); }), "");
}

TEST_F(HDBRecordListCSSViewerTest, Parts)
{
    HDBRecordListCSSViewer writer(view);
    // Parts are bare declarations without selector or braces: 0 is the cell, 1 the heading, 2 the
    // footer, and 3 writes nothing. A condition passed with part 0 gives the same declarations as
    // its rule from WriteCondCSS.
    const struct {
        int32_t part;
        HDBConditionFormat* condition;
        std::string expected;
    } cases[] = {
        {0, nullptr, kMono + "background-color:#ccccff;text-align:center;vertical-align:top;white-space:nowrap;"
                              "font-size:120%;color:maroon;font-style:italic;text-decoration:underline;"},
        {0, condition, kMono + "text-align:center;vertical-align:top;white-space:nowrap;background-color:#ffff00;"
                                "font-size:100%;font-weight:normal;font-style:normal;text-decoration:none;"},
        {1, nullptr, "font-weight:bold;text-align:center;font-size:150%;color:white;white-space:nowrap;"},
        {2, nullptr, "white-space:nowrap;background-color:#cccccc;color:#cccccc;"},
        {3, nullptr, ""},
    };
    // The 1 asks for no background, which is why the heading's part lacks #cccccc although its
    // rule normally has it. The cell and the footer keep theirs.
    for (const auto& c : cases)
        EXPECT_EQ(Captured([&] { writer.WriteFieldPart(styled, c.part, 1, c.condition); }), c.expected) << c.part;
    EXPECT_EQ(Captured([&] { writer.WriteInfoPart(HDBView::kRNumber, 0, 0, nullptr); }),
              "text-align:right;" + kMono + "white-space:nowrap;font-size:100%;");
}

TEST_F(HDBRecordListCSSViewerTest, InformationColumns)
{
    // The first call makes the format that the second then finds. Size 0 is written as 100%, so
    // purple is the only visible change, and only the modifier column gets it.
    view->GetOrCreateInfoFormat(HDBView::kModifier);
    SetViewFont(view->GetInfoFormat(HDBView::kModifier), 0, "purple");
    const std::string name = "{font-weight:bold;text-align:center;background-color:#cccccc;white-space:nowrap;"
                             "font-size:100%;}\n";
    const std::string footer = "{white-space:nowrap;background-color:#cccccc;color:#cccccc;}\n";
    // These columns have no field id, so their selectors end in fixed words and the texts need no
    // numbers put in. The number column is aligned right and the time left, both without wrapping;
    // the modifier has neither setting. Kind 6 writes nothing at all.
    const struct {
        uint32_t kind;
        std::string expected;
    } cases[] = {
        {1, ".record-value-number{text-align:right;" + kMono + "white-space:nowrap;font-size:100%;}\n"
            "#fieldname-number" + name + "#footer-number" + footer},
        {4, ".record-value-modify-time{text-align:left;" + kMono + "white-space:nowrap;font-size:100%;}\n"
            "#fieldname-modify-time" + name + "#footer-modify-time" + footer},
        {5, ".record-value-modifier{" + kMono + "font-size:100%;color:purple;}\n"
            "#fieldname-modifier" + name + "#footer-modifier" + footer},
        {6, ""},
    };
    for (const auto& c : cases) {
        HDBRecordListCSSViewer writer(view);
        EXPECT_EQ(Captured([&] { writer.WriteInfoCSS(c.kind, 0, nullptr); }), c.expected) << c.kind;
    }
}

TEST_F(HDBRecordListCSSViewerTest, TypeStyles)
{
    const std::string left = "text-align:left;", right = "text-align:right;", nowrap = "white-space:nowrap;";
    // The category writer leaves out the alignment the list writer gives by type, but keeps the
    // font and nowrap. For type 12 the two also differ in order: the list writes nowrap before the
    // font. Types without a rule of their own, -1 among them, get the font alone.
    const struct {
        int32_t type;
        std::string list, category;
    } cases[] = {
        {0, kMono, kMono},
        {1, kMono, kMono},
        {2, right + kMono + nowrap, kMono + nowrap},
        {3, kMono, kMono},
        {4, left + kMono, kMono},
        {8, left + kMono + nowrap, kMono + nowrap},
        {9, left + kMono + nowrap, kMono + nowrap},
        {10, left + kMono + nowrap, kMono + nowrap},
        {12, nowrap + kMono, kMono + nowrap},
        {13, right + kMono + nowrap, kMono + nowrap},
        {14, left + kMono, kMono},
        {22, kMono, kMono},
        {-1, kMono, kMono},
    };
    for (const auto& c : cases) {
        // A null view is enough, since the style follows from the type passed in.
        HDBRecordListCSSViewer list(nullptr);
        HDBCategoryFieldCSSViewer category(nullptr);
        EXPECT_EQ(Captured([&] { list.PutTypeValueStyle(c.type); }), c.list) << c.type;
        EXPECT_EQ(Captured([&] { category.PutTypeValueStyle(c.type); }), c.category) << c.type;
    }
    HDBRecordListCSSViewer leftAligned(nullptr);
    // The first alignment replaces the "right" of type 2 and the second that of type 13, so the
    // two settings are told apart by giving them different values.
    leftAligned.SetAlignments("left", "center");
    EXPECT_EQ(Captured([&] { leftAligned.PutTypeValueStyle(2); }), left + kMono + nowrap);
    EXPECT_EQ(Captured([&] { leftAligned.PutTypeValueStyle(13); }), "text-align:center;" + kMono + nowrap);
}

TEST_F(HDBRecordListCSSViewerTest, RowConditions)
{
    HDBRecordListCSSViewer writer(view);
    // Has to run before the formats are created below: a view without row conditions writes
    // nothing.
    EXPECT_EQ(Captured([&] { writer.WriteRowCondCSS("rv"); }), "");
    HDBRowConditionFormats* rows = GetOrCreateRowConditionFormats(view);
    HDBRowConditionFormat* coloured = rows->NewRowConditionFormat();
    coloured->SetProperty("BgColor", "yellow");
    // Size -1 is written as 90%. The flags after it set bold and clear italic and underline, and
    // all three are spelled out in the rule.
    SetViewFont(coloured, -1, "#ff0000");
    SetViewStyle(coloured, 1, 0, 0);
    // Left without settings to show the defaults: the screen rule still spells the size and the
    // three flags, but no colours.
    HDBRowConditionFormat* plain = rows->NewRowConditionFormat();
    const std::string css = Captured([&] { writer.WriteRowCondCSS("rv"); });
    EXPECT_EQ(css, With(".rv .record-cond-@{background-color:yellow;color:#ff0000;font-size:90%;font-weight:bold;"
                        "font-style:normal;text-decoration:none;}\n"
                        ".rv .record-cond-${font-size:100%;font-weight:normal;font-style:normal;"
                        "text-decoration:none;}\n",
                        coloured->GetID(), plain->GetID()));
    EXPECT_TRUE(IsRuleSheet(css, 2));

    // In print a row rule holds colours only, and none when colour is off. The rule itself remains
    // with empty braces, so the number of rules does not depend on the settings.
    const struct {
        int32_t color;
        const char* expected;
    } prints[] = {
        {1, ".record-cond-@{background-color:yellow;color:#ff0000;}\n.record-cond-${}\n"},
        {0, ".record-cond-@{}\n.record-cond-${}\n"},
    };
    for (const auto& p : prints) {
        HDBRecordListPrintCSSViewer print(view, 9, p.color, 1);
        EXPECT_EQ(Captured([&] { print.WriteRowCondCSS(nullptr); }),
                  With(p.expected, coloured->GetID(), plain->GetID()));
    }
}

TEST_F(HDBRecordListCSSViewerTest, CategoryColumn)
{
    // A category heading is aligned left, where the record list centres it.
    const std::string name = "#fieldname-@{font-weight:bold;text-align:left;";
    const std::string footer = "#footer-@{white-space:nowrap;background-color:#cccccc;color:#cccccc;}\n";
    // The number field's value rule has no "text-align:right" and gets the background #f0f0f0,
    // unlike in the record list. For the styled field #ccccff takes the place of that default.
    const struct {
        HDBField* field;
        std::string expected;
        // This writer adds the condition rules within WriteCSS, so the styled field has four rules
        // where the record list's WriteCSS gives three.
        int rules;
    } cases[] = {
        {number,
         ".record-value-@{" + kMono + "white-space:nowrap;background-color:#f0f0f0;font-size:100%;}\n" + name +
             "background-color:#cccccc;white-space:nowrap;font-size:100%;}\n" + footer,
         3},
        {styled,
         ".record-value-@{" + kMono + "background-color:#ccccff;text-align:center;vertical-align:top;"
         "white-space:nowrap;font-size:120%;color:maroon;font-style:italic;text-decoration:underline;}\n" + name +
             "background-color:#cccccc;font-size:150%;color:white;white-space:nowrap;}\n" + footer +
             ".record-value-@-${" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;"
             "background-color:#ffff00;font-size:100%;font-weight:normal;font-style:normal;"
             "text-decoration:none;}\n",
         4},
    };
    for (const auto& c : cases) {
        HDBCategoryFieldCSSViewer writer(view);
        const std::string css = Captured([&] { writer.WriteCSS(c.field, 0, nullptr); });
        // Both numbers are passed for each case; the number field's text has no "$", so the
        // condition's id is simply not used there.
        EXPECT_EQ(css, With(c.expected, c.field->GetID(), condition->GetID()));
        EXPECT_TRUE(IsRuleSheet(css, c.rules));
    }
}

TEST_F(HDBRecordListCSSViewerTest, PrintColumns)
{
    const struct {
        HDBField* field;
        bool category;
        // Without colour the cell's #ccccff and maroon and the heading's white are dropped, while
        // the grey of heading and footer stays. The palette turns that grey from #cccccc into
        // #969696, but leaves the footer's text colour as it is.
        int32_t color, palette;
        std::string expected;
    } cases[] = {
        {number, false, 0, 0,
         ".record-value-@{font-size:9pt;text-align:right;" + kMono + "white-space:nowrap;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;font-size:9pt;background-color:#cccccc;}\n"
         "#footer-@{white-space:nowrap;background-color:#cccccc;color:#cccccc;font-size:9pt;}\n"},
        {number, false, 1, 1,
         ".record-value-@{font-size:9pt;text-align:right;" + kMono + "white-space:nowrap;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;font-size:9pt;background-color:#969696;}\n"
         "#footer-@{white-space:nowrap;background-color:#969696;color:#cccccc;font-size:9pt;}\n"},
        {styled, false, 0, 1,
         ".record-value-@{font-size:9pt;" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;font-size:9pt;background-color:#969696;}\n"
         "#footer-@{white-space:nowrap;background-color:#969696;color:#cccccc;font-size:9pt;}\n"},
        {styled, false, 1, 0,
         ".record-value-@{font-size:9pt;" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;"
         "background-color:#ccccff;color:maroon;}\n"
         "#fieldname-@{font-weight:bold;text-align:center;font-size:9pt;background-color:#cccccc;color:white;}\n"
         "#footer-@{white-space:nowrap;background-color:#cccccc;color:#cccccc;font-size:9pt;}\n"},
        {styled, true, 1, 1,
         ".record-value-@{font-size:9pt;" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;"
         "background-color:#ccccff;color:maroon;}\n"
         "#fieldname-@{font-weight:bold;text-align:left;font-size:9pt;background-color:#969696;color:white;}\n"
         "#footer-@{white-space:nowrap;background-color:#969696;color:#cccccc;font-size:9pt;}\n"},
    };
    for (const auto& c : cases) {
        HDBRecordListPrintCSSViewer list(view, 9, c.color, c.palette);
        HDBCategoryFieldPrintCSSViewer category(view, 9, c.color, c.palette);
        // Both writers can be used through the list writer's type, and the category's left-aligned
        // heading must still appear when WriteCSS is called this way.
        HDBRecordListPrintCSSViewer& writer = c.category ? category : list;
        const std::string css = Captured([&] { writer.WriteCSS(c.field, 0, nullptr); });
        EXPECT_EQ(css, With(c.expected, c.field->GetID()));
        // Print has the fixed size of 9pt, so a percent sign would mean that the cell's 120% or
        // the heading's 150% had slipped in.
        EXPECT_EQ(css.find('%'), std::string::npos);
        // Three rules for the category writer too: unlike its screen counterpart, the printed one
        // does not add the condition rule to WriteCSS.
        EXPECT_TRUE(IsRuleSheet(css, 3));
    }
    // Colour decides only about the condition's background. The size and style flags that the
    // screen rule spells out are not written in print.
    const struct {
        int32_t color;
        std::string expected;
    } conditions[] = {
        {1, ".record-value-@-${font-size:9pt;" + kMono +
                "text-align:center;vertical-align:top;white-space:nowrap;background-color:#ffff00;}\n"},
        {0, ".record-value-@-${font-size:9pt;" + kMono + "text-align:center;vertical-align:top;white-space:nowrap;}\n"},
    };
    for (const auto& c : conditions) {
        HDBRecordListPrintCSSViewer writer(view, 9, c.color, 1);
        EXPECT_EQ(Captured([&] { writer.WriteCondCSS(styled, nullptr); }),
                  With(c.expected, styled->GetID(), condition->GetID()));
    }
}

// Every colour and alignment of the cell, the heading, the condition and a
// row condition holds the hostile text: each writer writes just its rules,
// with the hostile settings left out.
TEST_F(HDBRecordListCSSViewerTest, HostileSettingsLeaveTheRules)
{
    // Made once for all rounds. Each round overwrites the same settings on the entry, the
    // condition and this row, so nothing of the previous text remains.
    HDBRowConditionFormat* row = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
    for (const char* hostile : kHostileStyleTexts) {
        HTarget* entry = view->GetFieldFormat(styled);
        // Zero for nowrap, size and flags removes the valid settings of SetUp, so the value rule
        // shrinks to the font and 100%, and anything beyond that would come from the refused text.
        SetCellFormat(entry, 0, hostile, hostile, hostile, 0, 0);
        SetViewFont(entry, 0, hostile);
        SetViewStyle(entry, 0, 0, 0);
        // The last 0 also ends the heading's nowrap from SetUp, which is why the expected heading
        // has none. A refused background leaves the heading its default #cccccc, as an empty one
        // does.
        SetFieldNameFormat(entry, hostile, 0, hostile, 0);
        condition->SetBgColor(hostile);
        condition->SetColor(hostile);
        row->SetProperty("BgColor", hostile);
        SetViewFont(row, 0, hostile);
        const uint32_t f = styled->GetID(), c = condition->GetID();
        const std::string name = "#fieldname-@{font-weight:bold;text-align:center;";
        const std::string footer = "#footer-@{white-space:nowrap;background-color:#cccccc;color:#cccccc;}\n";

        HDBRecordListCSSViewer list(view);
        // All three calls go into one capture, so the check covers the sheet as a whole: three
        // column rules, one condition and one row condition make five. A text that closed a rule
        // early would change that number.
        std::string css = Captured([&] {
            list.WriteCSS(styled, 0, "rv");
            list.WriteCondCSS(styled, "rv");
            list.WriteRowCondCSS("rv");
        });
        EXPECT_TRUE(IsRuleSheet(css, 5)) << hostile;
        EXPECT_TRUE(StaysInsideStyleElement(css)) << hostile;
        // The row rule is filled in by a second call of With, because its id is a third number and
        // With takes two. The exact comparison leaves no room for any remainder of a refused text.
        EXPECT_EQ(css, With(".rv .record-value-@{" + kMono + "font-size:100%;}\n.rv " + name +
                                "background-color:#cccccc;font-size:100%;}\n.rv " + footer +
                                ".rv .record-value-@-${" + kMono +
                                "font-size:100%;font-weight:normal;font-style:normal;text-decoration:none;}\n",
                            f, c) +
                           With(".rv .record-cond-@{font-size:100%;font-weight:normal;font-style:normal;"
                                "text-decoration:none;}\n",
                                row->GetID()));

        // The same settings in print, with size 8, colour and palette on. Colour has to be on
        // here: switched off, it would drop the refused colours before any check of them could
        // matter.
        HDBRecordListPrintCSSViewer print(view, 8, 1, 1);
        css = Captured([&] {
            print.WriteCSS(styled, 0, nullptr);
            print.WriteCondCSS(styled, nullptr);
            print.WriteRowCondCSS(nullptr);
        });
        EXPECT_TRUE(IsRuleSheet(css, 5)) << hostile;
        EXPECT_TRUE(StaysInsideStyleElement(css)) << hostile;
        // The heading's default background passes through the palette to #969696. The row rule
        // ends up empty but is still written and counts as the fifth.
        EXPECT_EQ(css, With(".record-value-@{font-size:8pt;" + kMono + "}\n" + name +
                                "font-size:8pt;background-color:#969696;}\n"
                                "#footer-@{white-space:nowrap;background-color:#969696;color:#cccccc;font-size:8pt;}\n"
                                ".record-value-@-${font-size:8pt;" + kMono + "}\n",
                            f, c) +
                           With(".record-cond-@{}\n", row->GetID()));
    }
}

} // namespace
