// Hostile stored texts through the record viewers of list and record pages
// (every view mode, the record-information columns with the creator's and
// modifier's names, the class and id answers) and through the linked items
// of other applications (a company's or a cabinet file's name as another
// user typed it): each output read back with libxml2's HTML parser holds
// only the elements and attributes the viewers write themselves, and the
// names read back as the text they are.
#include <gtest/gtest.h>

#include <string>

#include "DBListColumnTestSupport.h"
#include "HtmlFragmentCheck.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/viewers/HDBRecordViewer.h"
#include "db/DBValueTestSupport.h"

namespace {

const char* const kHostileTexts[] = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "' onmouseover='alert(1)",
    "javascript:alert(1)",
    "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
    "}</style><style>body{background:url(javascript:alert(1))}</style>",
    "red;background-image:url(\"javascript:alert(1)\")",
    "</td></tr></table><iframe src=//evil.example>",
    "&quot; style=&quot;x",
    "-->\x3c!--<![CDATA[x]]>",
};

FieldSettings s_hostileCompany;
FieldSettings s_hostileFile;

HObject* FindHostileCompany(uint32_t, uint32_t& book, bool& readable)
{
    book = 2;
    readable = true;
    return &s_hostileCompany;
}

HObject* FindHostileFile(uint32_t, uint32_t& folder, bool& readable)
{
    folder = 3;
    readable = true;
    return &s_hostileFile;
}

class DBHostileRecordViewersTest : public DBListColumnTest {};

TEST_F(DBHostileRecordViewersTest, RecordViewersWriteHostileValuesAndNamesHarmlessly)
{
    HDBField* line = NewField("String");
    HDBField* text = NewField("Text");
    HDBField* link = NewField("URL");
    link->SetProperty("Alias", 1);
    HDBField* choice = NewField("Select");
    ShowColumns({Str("Creater"), Str("Modifier"), Str("RNumber"), Id(line), Id(text), Id(link), Id(choice)});
    for (const char* hostile : kHostileTexts) {
        SCOPED_TRACE(hostile);
        WhenEqual(line, hostile);
        for (HDBField* field : {line, text, link, choice})
            numbered->SetValue(field->GetID(), Str(hostile));
        SetHiddenValue(numbered, link->GetID(), Str(hostile));
        numbered->SetProperty("Creater", hostile);
        numbered->SetProperty("Modifier", hostile);
        HDBViewRecordViewers& viewers = GetDBViewRecordViewers();
        viewers.SetBrowser({true, false, true});
        viewers.Build(view, true, 0);
        ASSERT_EQ(viewers.GetCount(), 7);
        for (int32_t i = 0; i < viewers.GetCount(); ++i) {
            HDBRecordViewer* column = viewers.GetAt(static_cast<size_t>(i));
            for (const HValue& mode : {HValue(), Str(""), Int(0), Int(1)}) {
                const std::string html = Call(column, "View", {Object(numbered), mode});
                EXPECT_EQ(ViewerIntruders(html), "") << ColumnClassOf(column) << ": " << html;
            }
            // The class and id answers stand in the page's attributes: no
            // markup and no quote of the stored text reaches them.
            auto* cell = dynamic_cast<HDBViewRecordViewer*>(column);
            ASSERT_NE(cell, nullptr);
            for (const char* method : {"ViewCSSClass", "ViewCSSID"}) {
                const std::string answer = Call(cell, method, {Object(numbered)});
                EXPECT_EQ(answer.find_first_of("<>\"'&; "), std::string::npos) << method << ": " << answer;
            }
        }
        // The names of the record-information columns read back as text.
        int names = 0;
        for (int32_t i = 0; i < viewers.GetCount(); ++i) {
            HDBRecordViewer* column = viewers.GetAt(static_cast<size_t>(i));
            const std::string name = ColumnClassOf(column);
            if (name != "record-value-creator" && name != "record-value-modifier")
                continue;
            ++names;
            const std::string html = Call(column, "View", {Object(numbered)});
            EXPECT_NE(ParseHtmlFragment(html).text.find(hostile), std::string::npos) << name << ": " << html;
        }
        EXPECT_EQ(names, 2);
        viewers.RemoveAll();
    }
}

TEST_F(DBHostileRecordViewersTest, LinkedItemsOfOtherApplicationsShowTheirNamesAsText)
{
    GetDBViewerHooks().findCompany = &FindHostileCompany;
    GetDBViewerHooks().findCabinetFile = &FindHostileFile;
    HDBField* company = NewField("AppAddress");
    HDBField* file = NewField("AppFile");
    const struct {
        const char* what;
        const char* print;
    } pages[] = {{"a page with links", ""}, {"a print page", "1"}};
    for (const char* hostile : kHostileTexts) {
        SCOPED_TRACE(hostile);
        s_hostileCompany.Set("LongName", hostile);
        s_hostileFile.Set("Subject", hostile).Set("FileName", hostile);
        for (const auto& page : pages) {
            host->SetParameter("IsPrint", page.print);
            for (HDBField* field : {company, file}) {
                const std::string html = ShowValue(field, Int(5));
                EXPECT_EQ(ViewerIntruders(html), "") << page.what << ": " << html;
                EXPECT_NE(ParseHtmlFragment(html).text.find(hostile), std::string::npos)
                    << page.what << ": " << html;
                // A name kept as text in place of an id.
                const std::string kept = ShowValue(field, Str(hostile));
                EXPECT_EQ(ViewerIntruders(kept), "") << page.what << ": " << kept;
            }
        }
    }
    host->SetParameter("IsPrint", "");
}

} // namespace
