// Stored values that carry markup, quotes, script and data URLs or CSS
// through every field type's viewer: each output is read back with
// libxml2's HTML parser, which must find only the elements and attributes
// the viewers write themselves, links only to http, https, mailto and the
// program's own pages, handlers only the viewers' own calls, and the
// hostile text shown as text.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "DBValueViewerTestSupport.h"
#include "HtmlFragmentCheck.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "objects/model/HCollection.h"

namespace {

// Sends each of these texts through one viewer after another and hands the output to
// ViewerIntruders, which answers with what it found that a viewer should not have written; an
// empty answer passes. The fields are made once and their values replaced in each round, while
// file items pile up on the record, so later rounds show the earlier names again. Where a viewer
// is meant to show the text unchanged, the parsed text is compared with the input as well. The
// second test runs the checker on fixed fragments, so that an empty answer is known to mean
// something.
const char* const kHostileValues[] = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "' onmouseover='alert(1)",
    "javascript:alert(1)",
    " JaVaScRiPt:alert(1)",
    "java\tscript:alert(1)",
    "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
    "vbscript:msgbox(1)",
    "}</style><style>body{background:url(javascript:alert(1))}</style>",
    "red;background-image:url(\"javascript:alert(1)\")",
    "http://a.example/\" onclick=\"alert(1)",
    "https://a.example/'><svg onload=alert(1)>",
    "&lt;b&gt;&#x3C;i&#x3E;",
    "A,<b>B</b>,C",
    "</a></span></div><iframe src=//evil.example>",
    "mailto:a@example.com?body=<x>",
    "-->\x3c!--<![CDATA[x]]>",
};

// Blank runs are kept visible as no-break spaces in lines of text.
std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The no-break space is two bytes in UTF-8, C2 A0, so the index moves once here and once
        // in the loop header. At the last byte compare sees a shorter piece and finds no match, so
        // nothing is read past the end.
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        // isspace is undefined for negative values, and bytes from 0x80 up are negative where char
        // is signed, hence the cast.
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            out += text[i];
    }
    return out;
}

class DBHostileValueViewerTest : public DBValueViewerTest {};

TEST_F(DBHostileValueViewerTest, EveryTypeWritesHostileValuesHarmlessly)
{
    HDBField* aliased = NewField("URL");
    // With Alias set, the field's hidden value matters too; the loop stores the hostile text there
    // as well as in the field.
    aliased->SetProperty("Alias", 1);
    aliased->SetProperty("OtherWindow", 1);
    HDBField* vertical = NewField("CheckBoxList");
    vertical->SetProperty("VerticalDirection", 1);
    HDBField* files = NewField("File");
    HDBField* inlineFiles = NewField("File");
    inlineFiles->SetProperty("Inline", 1);
    // The field's Inline has no effect until the system's is on as well.
    config->SetProperty("Inline", 1);
    HDBField* button = NewField("CountButton");
    HDBField* number = NewField("Number", 2);
    HDBField* calc = NewField("Calc", 1);
    // These types show the stored text as it stands, so both the markup and the text read back are
    // checked.
    HDBField* stringLike[] = {NewField("String"),  NewField("Radio"),        NewField("Select"),
                              NewField("User"),    NewField("Numbering"),    NewField("CheckBoxList")};
    // These may turn a value into a link, an image or a date, so the text read back need not equal
    // the input and just the markup is checked.
    HDBField* others[] = {NewField("Text"),      NewField("URL"),     aliased,           vertical,
                          NewField("Boolean"),   NewField("Date"),    NewField("Time"),  NewField("DateTime"),
                          NewField("Image"),     NewField("AppAddress"), NewField("AppFile"), files, inlineFiles};
    As(owner);
    for (const char* hostile : kHostileValues) {
        SCOPED_TRACE(hostile);
        for (HDBField* field : stringLike) {
            const std::string html = ShowValue(field, Str(hostile));
            EXPECT_EQ(ViewerIntruders(html), "") << html;
            // Blanks are removed on both sides, since a viewer may write them as no-break spaces;
            // other characters must match exactly and in order.
            EXPECT_EQ(WithoutBlanks(ParseHtmlFragment(html).text), WithoutBlanks(hostile))
                << "shown as the text it is: " << html;
        }
        // This must come before the loop below, which shows the aliased field.
        SetHiddenValue(record, aliased->GetID(), Str(hostile));
        for (HDBField* field : others) {
            const std::string html = ShowValue(field, Str(hostile));
            EXPECT_EQ(ViewerIntruders(html), "") << field->GetProperty("Type")->GetString() << ": " << html;
        }
        // Hostile file names of stored files, linked and inline.
        for (HDBField* field : {files, inlineFiles}) {
            HCollection* items = GetFileItems(record, field->GetID(), true);
            HObject* item = store->CreateObject("Object");
            ASSERT_EQ(items->Add(item), 1);
            // The ending makes the name an image's, so the inline and lightbox forms are reached
            // as well as the plain link.
            item->SetProperty("FileName", (std::string(hostile) + ".png").c_str());
            HBasicString<> path;
            // The path is used straight away to write the file, so a failure ends the test here.
            ASSERT_TRUE(MakeRecordFilePath(path, did, record->GetProperty("RNumber")->GetDWord(), field->GetID(),
                                           item->GetID()));
            std::filesystem::create_directories(std::filesystem::path(path.GetText()).parent_path());
            scratch.Write(std::string(path.GetText()).substr(scratch.Path().size() + 1), "png");
            for (const char* lightbox : {"0", "1"}) {
                host->SetParameter("LoadLightbox", lightbox);
                // The value "x" merely fills the field; the hostile text reaches the output
                // through the item names.
                const std::string html = ShowValue(field, Str("x"));
                EXPECT_EQ(ViewerIntruders(html), "") << html;
            }
            // The loop ends with the lightbox on, so it is turned off again for the next field and
            // the next round.
            host->SetParameter("LoadLightbox", "0");
        }
        // Units and labels the designer typed.
        number->SetProperty("Unit", hostile);
        // Number and Calc are shown with real numbers, one negative and one positive, so the
        // hostile text comes in through the unit alone.
        calc->SetProperty("Unit", hostile);
        EXPECT_EQ(ViewerIntruders(ShowValue(number, HValue().SetReal(-5))), "");
        EXPECT_EQ(ViewerIntruders(ShowValue(calc, HValue().SetReal(5))), "");
        button->SetProperty("CountButtonOn", hostile);
        // The label reaches the page twice, as the button's value and inside a script call, and
        // each place needs its own escaping.
        const std::string pressed = ShowValue(button, Int(3));
        EXPECT_EQ(ViewerIntruders(pressed), "") << pressed;
    }
}

TEST_F(DBHostileValueViewerTest, TheCheckerFindsWhatItLooksFor)
{
    // The checker itself, on fragments no viewer may write.
    const struct {
        // Two rows must pass, a plain http link and escaped markup. The others each hold one thing
        // to be found: a script link, a data image, an element or handler no viewer writes, and a
        // script address in a style.
        const char* html;
        bool clean;
    } cases[] = {
        {"<a href=\"http://a.example/\">x</a>", true},
        {"<a href=\"javascript:alert(1)\">x</a>", false},
        {"<img src=\"data:image/png;base64,AA\">", false},
        {"<b>x</b>", false},
        {"<span onmouseover=\"alert(1)\">x</span>", false},
        {"<a style=\"background:url(javascript:x)\">x</a>", false},
        {"&lt;b&gt;", true},
    };
    // Only whether the answer is empty is compared, so the wording of the checker's findings can
    // change freely.
    for (const auto& c : cases)
        EXPECT_EQ(ViewerIntruders(c.html).empty(), c.clean) << c.html;
}

} // namespace
