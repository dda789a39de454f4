// The relation link of a record page, read back by libxml2's HTML parser
// (a reader we did not write): over hostile names, icon folders and script
// names, the page holds only the elements and attributes the writer puts
// there, the name comes back as text, the address and the icon as written,
// and a folder or script name that is no allowed link is left out.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../support/ArgumentsHost.h"
#include "db/DBTestSupport.h"
#include "QVObject/db/relations/DBRelationLinkHtml.h"
#include "TXTools/process/HPageOutput.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// Registers itself as the process's server for its own lifetime, so the writer under test gets its
// script name from here. The name is a public string that each case overwrites. The pointer handed
// out points into that string and holds until the next assignment.
class LinkServer : public HGeneralServer {
public:
    LinkServer() { SetServer(this); }
    ~LinkServer() override { SetServer(nullptr); }
    const char* GetScriptFileName() override { return scriptFileName.c_str(); }
    std::string scriptFileName = "qv.cgi";
};

// Stands in for the page output and joins the pieces by their given length, so the split into
// Write calls does not matter to the checks.
class CollectedOutput : public HPageOutput {
public:
    void Write(const char* text, int length) override { written.append(text, length); }
    std::string written;
};

// One parsed element. The text is that of the whole subtree, so a link has the text of the span
// inside it as well as its own.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
};

// The elements below the parser's own html and body, in document order.
void Collect(xmlNode* node, std::vector<Element>& out)
{
    // A parent is stored before its children, which gives document order. The parser's html and
    // body are not stored, yet the walk still goes down through them.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (name != "html" && name != "body") {
            Element element{name, {}, ""};
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                // The parser has already resolved the entities in this value, so it compares
                // directly with the unescaped text of a case. The string is a fresh allocation
                // that the caller must free.
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
                element.attributes[reinterpret_cast<const char*>(attribute->name)] =
                    value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
            }
            xmlChar* text = xmlNodeGetContent(node);
            element.text = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
            out.push_back(element);
        }
        Collect(node->children, out);
    }
}

std::vector<Element> Parse(const std::string& html)
{
    // The fragment names no character set, so UTF-8 is given here for names such as the Japanese
    // one. The options keep the parser quiet about broken markup and off the network.
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    std::vector<Element> elements;
    // Without a document the list stays empty, and the caller's count of three fails instead of a
    // null pointer being read.
    if (document)
        Collect(xmlDocGetRootElement(document), elements);
    xmlFreeDoc(document);
    return elements;
}

class DBRelationLinkHtmlTest : public DBTest {
protected:
    HObject* Relation(const char* name, int searchLookup)
    {
        // Each call makes a new relation, so the id in the expected address must be read from the
        // object itself. With a searchLookup of 0 the property stays unset, which tests the
        // missing value and not a stored zero.
        auto* relation = static_cast<HTarget*>(main.CreateObject("Object"));
        relation->SetProperty("Name", name);
        if (searchLookup)
            relation->SetProperty("SearchLookup", searchLookup);
        return relation;
    }

    ArgumentsHost host;
    LinkServer server;
};

TEST_F(DBRelationLinkHtmlTest, ThePageHoldsOnlyWhatTheWriterWrites)
{
    // The wanted columns hold what should remain of the folder and the script name. An empty one
    // means the value was dropped: "javascript:alert(1)//" leaves a src of just
    // "/vn_relation16.png". Odd text that is still an allowed link must come back unchanged.
    const struct {
        const char* name;
        const char* folder;  // null: no IMG_PATH
        const char* script;
        int searchLookup;
        const char* wantedFolder;
        const char* wantedScript;
    } cases[] = {
        {"Customers", "/images", "qv.cgi", 0, "/images", "qv.cgi"},
        {"Orders & \"quotes\" 'too'", "https://cdn.example/img", "/cgi-bin/qv.cgi", 1, "https://cdn.example/img",
         "/cgi-bin/qv.cgi"},
        {"</span><script>alert(1)</script>", "javascript:alert(1)//", "qv.cgi", 0, "", "qv.cgi"},
        {"x\" onmouseover=\"alert(1)", "\" onerror=\"alert(1)", "qv.cgi", 2, "\" onerror=\"alert(1)", "qv.cgi"},
        {"<img src=x onerror=alert(1)>", "data:image/png;base64,AAAA", "javascript:alert(1)", 0, "", ""},
        {"名前 &amp; 関連", nullptr, "qv.cgi\"><b>", 0, "", "qv.cgi\"><b>"},
        {"", "img' onload='x", "qv.cgi", 0, "img' onload='x", "qv.cgi"},
        // Markup that a parser might take up even inside text.
        {"<!-- <a href=x>", "/images", "qv.cgi", 0, "/images", "qv.cgi"},
        {"<![CDATA[<b>]]>", "/images", "qv.cgi", 0, "/images", "qv.cgi"},
        {"&#x3C;script&#62;x&lt;/script&gt;", "/images", "qv.cgi", 0, "/images", "qv.cgi"},
        {"line\n<div style=\"x\">two</div>\t", "/images", "qv.cgi", 0, "/images", "qv.cgi"},
        {"</a></span><a href=\"//evil\">", "//evil.example/i", "qv.cgi", 0, "//evil.example/i", "qv.cgi"},
        {"b", "\x01 \tJavaScript:alert(1)", "VBScript:x", 0, "", ""},
        {"a", "/i\"><script>x</script>", "/cgi-bin/q v.cgi", 1, "/i\"><script>x</script>", "/cgi-bin/q v.cgi"},
    };
    // Runs parallel to kElements by index: the first set belongs to the a, the second to the img,
    // the third to the span.
    const std::set<std::string> allowed[] = {{"href", "target"}, {"border", "src", "align"}, {"style"}};
    const char* const kElements[] = {"a", "img", "span"};
    for (const auto& c : cases) {
        // The parameters outlive a case, so without this the case with a null folder would still
        // see the IMG_PATH of the case before.
        host.parameters.DeleteAll();
        if (c.folder)
            host.parameters.Add("IMG_PATH")->GetValue().SetString(c.folder);
        server.scriptFileName = c.script;
        HObject* relation = Relation(c.name, c.searchLookup);
        CollectedOutput output;
        SetPageOutput(&output);
        WriteRelationLinkHtml(17, 42, relation);
        // The output is local to this pass of the loop and must be withdrawn before it goes out of
        // scope.
        SetPageOutput(nullptr);
        // The written and the returned form must be the same text, so parsing one of them below
        // covers both.
        EXPECT_EQ(output.written, MakeRelationLinkHtml(17, 42, relation));
        const std::vector<Element> elements = Parse(output.written);
        // Fatal, because the checks below index three elements. A name that broke out as markup
        // would show here as an extra element.
        ASSERT_EQ(elements.size(), 3u) << c.name << "\n" << output.written;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(elements[i].name, kElements[i]) << c.name;
            for (const auto& [attribute, value] : elements[i].attributes)
                EXPECT_TRUE(allowed[i].count(attribute)) << c.name << ": " << kElements[i] << " " << attribute;
        }
        const std::string page = c.searchLookup ? "DBSearchResult" : "DBRecord";
        // With a dropped script name the address starts at the question mark, as in
        // "?page=DBRecord&did=17&rid=42" and then the rlid. A lookup of 1 and one of 2 both lead
        // to DBSearchResult.
        EXPECT_EQ(elements[0].attributes.at("href"), std::string(c.wantedScript) + "?page=" + page +
                                                         "&did=17&rid=42&rlid=" + std::to_string(relation->GetID()))
            << c.name;
        EXPECT_EQ(elements[0].attributes.at("target"), "_blank");
        EXPECT_EQ(elements[1].attributes.at("src"), std::string(c.wantedFolder) + "/vn_relation16.png") << c.name;
        EXPECT_EQ(elements[2].attributes.at("style"), "font-weight:normal;font-size:80%");
        EXPECT_EQ(elements[2].text, c.name) << "the name is text, whatever it holds";
        // Equal to the span's text, so the link holds no stray text outside the span.
        EXPECT_EQ(elements[0].text, c.name);
    }
}

} // namespace
