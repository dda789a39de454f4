// The record pages' style sheets on a real database: the class and id
// names, the edit page's rules, the view page's rules and their print form,
// each compared with the text its rules give, and hostile stored settings,
// which must leave exactly the rules written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/styles/HDBCSSClassName.h"
#include "QVObject/db/styles/HDBRecordEditCSSViewer.h"
#include "QVObject/db/styles/HDBRecordViewCSSViewer.h"
#include "StyleSheetTestSupport.h"

namespace {

// Replaces every "@" by the number.
std::string With(const char* pattern, uint32_t id)
{
    std::string text;
    // An '@' turns into the decimal digits of id and other characters are copied as they are, so
    // With("a-@-@", 12) gives "a-12-12". One call knows one number, so callers add a second id,
    // such as a condition's, themselves. The pattern must be a non-null, terminated string.
    for (const char* p = pattern; *p; ++p)
        text += *p == '@' ? std::to_string(id) : std::string(1, *p);
    return text;
}

// Runs write while a CapturedOutput object is alive and returns the text it gathered. The object
// has to exist before write is called, and the text is taken before the object is destroyed on
// return.
std::string Captured(const std::function<void()>& write)
{
    CapturedOutput output;
    write();
    return output.Text();
}

class HDBRecordViewCSSViewerTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // Googletest builds a new fixture object and runs SetUp before each test body, so settings
        // made on formView in one test are made on that test's own new form view.
        DBDesignRightTest::SetUp();
        formView = GetOrCreateFormViews(inner)->NewFormView();
    }
    // Null until SetUp has run. The tests use it without a check, and the fixture never deletes
    // it.
    HDBFormView* formView = nullptr;
};

TEST_F(HDBRecordViewCSSViewerTest, ClassNames)
{
    HDBField* field = NewField("Number");
    HDBConditionFormat* condition = formView->GetOrCreateFieldFormatConditions(field)->NewConditionFormat();
    HDBCSSClassName& names = GetCSSClassName();
    // The ids are read back instead of written as literals, so the expected names follow whatever
    // numbers the objects were given.
    const uint32_t f = field->GetID(), c = condition->GetID();
    // Kinds 1 to 5 have names; 0, 6 and 9 lie outside that range and must give an empty string.
    // The condition form must then be empty as well, not a lone "-" and id. For a field 12 with
    // condition 3, With first gives "record-value-12-" and the appended id makes it
    // "record-value-12-3".
    const struct {
        std::string got, expected;
    } cases[] = {
        {names.GetValueClass(field), With("record-value-@", f)},
        {names.GetValueCondClass(field, condition), With("record-value-@-", f) + std::to_string(c)},
        {names.GetFieldNameID(field), With("fieldname-@", f)},
        {names.GetCommentClass(field), With("comment-@", f)},
        {names.GetFooterClass(field), With("footer-@", f)},
        {names.GetCondClass(condition), With("record-cond-@", c)},
        {names.GetInfoValueClass(1), "record-value-number"},
        {names.GetInfoValueClass(2), "record-value-create-time"},
        {names.GetInfoValueClass(3), "record-value-creator"},
        {names.GetInfoValueClass(4), "record-value-modify-time"},
        {names.GetInfoValueClass(5), "record-value-modifier"},
        {names.GetInfoValueClass(6), ""},
        {names.GetInfoValueClass(0), ""},
        {names.GetInfoValueCondClass(3, condition), With("record-value-creator-@", c)},
        {names.GetInfoValueCondClass(6, condition), ""},
        {names.GetInfoFieldNameID(1), "fieldname-number"},
        {names.GetInfoFieldNameID(4), "fieldname-modify-time"},
        {names.GetInfoFieldNameID(6), ""},
        {names.GetInfoFooterClass(2), "footer-create-time"},
        {names.GetInfoFooterClass(5), "footer-modifier"},
        {names.GetInfoFooterClass(9), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST_F(HDBRecordViewCSSViewerTest, EditPage)
{
    HDBField* text = NewField("String");
    HDBField* radio = NewField("Radio");
    HDBField* number = NewField("Number");
    HDBField* shownText = NewField("String");
    // Only number and shownText get the read grant. The expected rules show the effect: their
    // value rules hold font-size:100%, while those of text and radio have no size.
    for (HDBField* readOnly : {number, shownText})
        Entry(Grant(readOnly, HDBBaseAccess::kRead), owner, HDBBaseAccess::kRead);
    // An ASSERT, not an EXPECT: the rows for number presume a field that can't be written, so
    // comparing sheets would say nothing useful if this did not hold.
    ASSERT_FALSE(number->IsWritable());
    HTarget* entry = formView->GetOrCreateFieldFormat(shownText);
    entry->SetProperty("NoWrap", 1);
    HTarget* comment = HDBFormView::GetCommentFormat(entry);
    // Size is a step, not a percentage: 1 comes out as font-size:120% in the shownText row that
    // uses the form view.
    comment->SetProperty("Size", 1);
    comment->SetProperty("Color", "#336699");
    HDBFormView::GetFieldNameFormat(entry)->SetProperty("NoWrap", 1);
    HTarget* radioEntry = formView->GetOrCreateFieldFormat(radio);
    // The result is dropped because the call is made for its effect on the entry. The radio row
    // then expects a comment at 100% in #000000, where rows without a view expect 90% in green.
    HDBFormView::GetCommentFormat(radioEntry);

    // shownText appears twice on purpose. With formView its stored NoWrap, size and colour show
    // up; with a null view the same field falls back to the default rules, which proves that the
    // settings come from the view and not from the field.
    const struct {
        HDBField* field;
        HDBFormView* view;
        const char* expected;
    } cases[] = {
        {text, nullptr,
         "#fieldname-@{font-size:100%;}\n.record-value-@{white-space:nowrap;}\n"
         ".comment-@{font-size:90%;color:green;}\n"},
        {radio, formView, "#fieldname-@{}\n.record-value-@{}\n.comment-@{font-size:100%;color:#000000;}\n"},
        {number, nullptr,
         "#fieldname-@{font-size:100%;}\n.record-value-@{white-space:nowrap;font-size:100%;}\n"
         ".comment-@{font-size:90%;color:green;}\n"},
        {shownText, formView,
         "#fieldname-@{white-space:nowrap;}\n.record-value-@{white-space:nowrap;font-size:100%;}\n"
         ".comment-@{font-size:120%;color:#336699;}\n"},
        {shownText, nullptr,
         "#fieldname-@{font-size:100%;}\n.record-value-@{font-size:100%;}\n"
         ".comment-@{font-size:90%;color:green;}\n"},
    };
    for (const auto& c : cases) {
        HDBRecordEditCSSViewer writer(c.view);
        const std::string css = Captured([&] { writer.WriteCSS(c.field); });
        EXPECT_EQ(css, With(c.expected, c.field->GetID()));
        // The three rules are the field name, the value and the comment. An empty body such as
        // "#fieldname-5{}" still counts as a rule, since the pattern accepts zero declarations.
        EXPECT_TRUE(IsRuleSheet(css, 3));
    }
}

TEST_F(HDBRecordViewCSSViewerTest, ViewPage)
{
    HDBField* number = NewField("Number");
    HDBField* text = NewField("Text");
    HDBField* boolean = NewField("Boolean");
    HDBField* styled = NewField("String");
    HTarget* entry = formView->GetOrCreateFieldFormat(styled);
    entry->SetProperty("BgColor", "#ffcccc");
    entry->SetProperty("Align", "right");
    entry->SetProperty("NoWrap", 1);
    // The expected rules give the scale of the size steps: 2 here becomes 150%, the condition's 1
    // becomes 120%, the name cell's -1 becomes 90%, and an unset size is 100%.
    entry->SetProperty("Size", 2);
    entry->SetProperty("Color", "blue");
    entry->SetProperty("Bold", 1);
    entry->SetProperty("Underline", 1);
    HTarget* name = HDBFormView::GetFieldNameFormat(entry);
    name->SetProperty("BgColor", "#ccffcc");
    name->SetProperty("VAlign", "top");
    name->SetProperty("Size", -1);
    // The condition gets a rule of its own, with a class made of the field's id and the
    // condition's id. That rule repeats the entry's alignment and NoWrap but not its background,
    // size, colour, bold or underline; there the condition's own settings stand instead.
    HDBConditionFormat* condition = formView->GetOrCreateFieldFormatConditions(styled)->NewConditionFormat();
    condition->SetBgColor("#ffff00");
    condition->SetSize(1);
    condition->SetItalic(true);
    // Joined into the pattern before With runs. With replaces only '@', so these digits pass
    // through unchanged while the field's id is filled in.
    const std::string cond = std::to_string(condition->GetID());

    // Order inside a rule matters, because in CSS the later of two equal declarations wins: the
    // styled value rule holds text-align:left and then text-align:right, so the cell is
    // right-aligned. A null prefix and an empty one both give bare selectors, while "rv" puts ".rv
    // " before each selector.
    const struct {
        HDBField* field;
        HDBFormView* view;
        const char* prefix;
        std::string expected;
        int rules;
    } cases[] = {
        // The example of the field of type Number without format entries.
        {number, formView, "rv",
         ".rv .record-value-@{background-color:#ffffff;text-align:left;white-space:nowrap;font-size:100%;}\n"
         ".rv #fieldname-@{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n",
         2},
        {text, nullptr, nullptr,
         ".record-value-@{background-color:#ffffff;text-align:left;vertical-align:top;"
         "font-family:'MS Gothic',monospace;font-size:100%;}\n"
         "#fieldname-@{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n",
         2},
        {boolean, nullptr, "",
         ".record-value-@{background-color:#ffffff;text-align:left;font-size:100%;}\n"
         "#fieldname-@{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n",
         2},
        {styled, formView, nullptr,
         ".record-value-@{background-color:#ffffff;text-align:left;background-color:#ffcccc;text-align:right;"
         "white-space:nowrap;font-size:150%;color:blue;font-weight:bold;text-decoration:underline;}\n"
         "#fieldname-@{font-weight:bold;background-color:#ccffcc;text-align:left;vertical-align:top;"
         "font-size:90%;}\n"
         ".record-value-@-" + cond + "{background-color:#ffffff;text-align:left;text-align:right;"
         "white-space:nowrap;background-color:#ffff00;font-size:120%;font-style:italic;}\n",
         3},
    };
    for (const auto& c : cases) {
        HDBRecordViewCSSViewer writer(c.view);
        const std::string css = Captured([&] { writer.WriteCSS(c.field, c.prefix); });
        EXPECT_EQ(css, With(c.expected.c_str(), c.field->GetID()));
        // Two rules, value and field name, for a field without conditions; the styled field's
        // single condition adds the third.
        EXPECT_TRUE(IsRuleSheet(css, c.rules));
    }
}

TEST_F(HDBRecordViewCSSViewerTest, LayoutKeepsFieldNamesOnOneLine)
{
    HDBField* field = NewField("String");
    // Called for its effect on the entry. With a name cell present the expected rule puts the
    // background before text-align; the default name rules in the other view page tests have them
    // the other way round.
    HDBFormView::GetFieldNameFormat(formView->GetOrCreateFieldFormat(field));
    // This setting is what brings white-space:nowrap into the field-name rule; the view page test,
    // which leaves Layout unset, expects none there.
    formView->SetProperty("Layout", 1);
    HDBRecordViewCSSViewer writer(formView);
    const std::string css = Captured([&] { writer.WriteCSS(field, nullptr); });
    // Searches for the name rule alone, so the value rule in the same sheet is left open. The
    // whole sheet is printed on failure.
    EXPECT_NE(css.find(With("#fieldname-@{font-weight:bold;background-color:#cccccc;text-align:left;"
                            "white-space:nowrap;font-size:100%;}\n",
                            field->GetID())),
              std::string::npos)
        << css;
}

TEST_F(HDBRecordViewCSSViewerTest, InformationItems)
{
    // The colour must turn up in the row of kind 3 and in no other, which ties kCreator to that
    // number. The same kind numbers select the names checked in ClassNames.
    HTarget* creator = formView->GetOrCreateInfoFormat(HDBFormView::kCreator);
    creator->SetProperty("Color", "#00ff00");
    const struct {
        uint32_t kind;
        const char* expected;
    } cases[] = {
        {1, ".record-value-number{background-color:#ffffff;text-align:left;white-space:nowrap;font-size:100%;}\n"
            "#fieldname-number{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n"},
        {2, ".record-value-create-time{background-color:#ffffff;text-align:left;white-space:nowrap;"
            "font-size:100%;}\n"
            "#fieldname-create-time{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n"},
        {3, ".record-value-creator{background-color:#ffffff;text-align:left;font-size:100%;color:#00ff00;}\n"
            "#fieldname-creator{font-weight:bold;text-align:left;background-color:#cccccc;font-size:100%;}\n"},
        // An unknown kind has no names, so nothing is written.
        {6, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        HDBRecordViewCSSViewer writer(formView);
        EXPECT_EQ(Captured([&] { writer.WriteInfoCSS(c.kind, nullptr); }), c.expected) << c.kind;
    }
}

TEST_F(HDBRecordViewCSSViewerTest, PrintForm)
{
    HDBField* plain = NewField("Number");
    HDBField* styled = NewField("String");
    HTarget* entry = formView->GetOrCreateFieldFormat(styled);
    entry->SetProperty("BgColor", "#FFCCCC");
    entry->SetProperty("VAlign", "bottom");
    // Neither this size nor Bold appears in any expected print rule: the point size given to the
    // writer takes the place of the steps.
    entry->SetProperty("Size", 3);
    entry->SetProperty("Color", "red");
    entry->SetProperty("Bold", 1);
    HDBFormView::GetFieldNameFormat(entry)->SetProperty("BgColor", "#f0f0f0");
    // With color 0 the stored colours are left out but VAlign stays. With palette 1 colours are
    // mapped: #cccccc to #969696, #FFCCCC to #ff99cc and #f0f0f0 to #c0c0c0, while red and #ffffff
    // stay as they are. The mapping also reaches the default heading grey when color is 0.
    const struct {
        HDBField* field;
        int32_t color, palette;
        const char* expected;
    } cases[] = {
        {plain, 0, 0,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;white-space:nowrap;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#cccccc;}\n"},
        {plain, 1, 1,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;white-space:nowrap;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#969696;}\n"},
        {styled, 0, 0,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;text-align:left;"
         "vertical-align:bottom;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#cccccc;}\n"},
        {styled, 0, 1,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;text-align:left;"
         "vertical-align:bottom;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#969696;}\n"},
        {styled, 1, 0,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;text-align:left;"
         "vertical-align:bottom;background-color:#FFCCCC;color:red;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#f0f0f0;}\n"},
        {styled, 1, 1,
         ".record-value-@{font-size:9pt;background-color:#ffffff;text-align:left;text-align:left;"
         "vertical-align:bottom;background-color:#ff99cc;color:red;}\n"
         "#fieldname-@{font-weight:bold;font-size:9pt;text-align:left;background-color:#c0c0c0;}\n"},
    };
    for (const auto& c : cases) {
        // The 9 is written as font-size:9pt in both rules.
        HDBRecordViewPrintCSSViewer writer(formView, 9, c.color, c.palette);
        const std::string css = Captured([&] { writer.WriteCSS(c.field, nullptr); });
        // On failure the two flags are printed side by side, so "01" means color 0 with palette 1.
        EXPECT_EQ(css, With(c.expected, c.field->GetID())) << c.color << c.palette;
        // Print sizes are in points only, so a percent sign would mean that a screen size had
        // slipped in.
        EXPECT_EQ(css.find('%'), std::string::npos);
        EXPECT_TRUE(IsRuleSheet(css, 2));
    }
}

// Every colour and alignment of the entry, its field-name and comment cells
// and its condition format holds the hostile text: each page writes just
// its rules, with the hostile settings left out.
TEST_F(HDBRecordViewCSSViewerTest, HostileSettingsLeaveTheRules)
{
    HDBField* field = NewField("String");
    Entry(Grant(field, HDBBaseAccess::kRead), owner, HDBBaseAccess::kRead);
    // One expected sheet per page serves all the texts, so a refused value has to vanish whole:
    // "red;}body{display:none" must not leave even color:red behind. The field stays the same in
    // every pass and its properties are overwritten.
    for (const char* hostile : kHostileStyleTexts) {
        HTarget* entry = formView->GetOrCreateFieldFormat(field);
        HTarget* name = HDBFormView::GetFieldNameFormat(entry);
        HTarget* comment = HDBFormView::GetCommentFormat(entry);
        for (HTarget* target : {entry, name, comment})
            for (const char* property : {"BgColor", "Color", "Align", "VAlign"})
                target->SetProperty(property, hostile);
        HDBConditionFormats* conditions = formView->GetOrCreateFieldFormatConditions(field);
        // Without this, each pass would add a condition to those of earlier passes, and the second
        // pass would already write four rules where three are expected.
        conditions->RemoveAll();
        HDBConditionFormat* condition = conditions->NewConditionFormat();
        condition->SetBgColor(hostile);
        condition->SetColor(hostile);
        const uint32_t f = field->GetID();
        // Read inside the loop, since every pass makes a new condition.
        const std::string c = std::to_string(condition->GetID());

        HDBRecordEditCSSViewer edit(formView);
        std::string css = Captured([&] { edit.WriteCSS(field); });
        EXPECT_TRUE(IsRuleSheet(css, 3)) << hostile;
        // A second, independent check: the first matches each line against a pattern, while this
        // one parses a page around the sheet and wants the style element's text back unchanged.
        // Being EXPECTs, they all run and name the stored text that failed.
        EXPECT_TRUE(StaysInsideStyleElement(css)) << hostile;
        EXPECT_EQ(css, With("#fieldname-@{}\n.record-value-@{font-size:100%;}\n"
                            ".comment-@{font-size:100%;color:#000000;}\n", f));

        HDBRecordViewCSSViewer view(formView);
        css = Captured([&] { view.WriteCSS(field, "rv"); });
        EXPECT_TRUE(IsRuleSheet(css, 3)) << hostile;
        EXPECT_TRUE(StaysInsideStyleElement(css)) << hostile;
        // The condition's rule is still written when both its colours are refused; it then holds
        // just the base declarations.
        EXPECT_EQ(css, With(".rv .record-value-@{background-color:#ffffff;text-align:left;font-size:100%;}\n"
                            ".rv #fieldname-@{font-weight:bold;background-color:#cccccc;text-align:left;"
                            "font-size:100%;}\n", f) +
                           With(".rv .record-value-@-", f) + c +
                           "{background-color:#ffffff;text-align:left;font-size:100%;}\n");

        // Colours are switched on here so that the stored ones would be due to appear. Palette 1
        // accounts for the #969696 heading.
        HDBRecordViewPrintCSSViewer print(formView, 10, 1, 1);
        css = Captured([&] { print.WriteCSS(field, nullptr); });
        EXPECT_TRUE(IsRuleSheet(css, 3)) << hostile;
        EXPECT_TRUE(StaysInsideStyleElement(css)) << hostile;
        EXPECT_EQ(css, With(".record-value-@{font-size:10pt;background-color:#ffffff;text-align:left;"
                            "text-align:left;}\n"
                            "#fieldname-@{font-weight:bold;font-size:10pt;text-align:left;"
                            "background-color:#969696;}\n", f) +
                           With(".record-value-@-", f) + c +
                           "{font-size:10pt;background-color:#ffffff;text-align:left;text-align:left;}\n");
    }
}

} // namespace
