// The XPath document: counts and texts checked against Python's
// xml.etree.ElementTree on a SOAP fixture, the character filter, lenient
// parsing, and documents that try to reach the network, a local file or
// expand entities without bound.
#include "script/HXPathDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "ScratchDirectory.h"

namespace {

// The tests fill an HXPathDocument through Parse or Load and then query it with Count and GetText,
// which report failure as 0. A document must be loaded before namespaces can be registered, and a
// prefix must be registered before a query can use it. GetText needs exactly one matching node and
// leaves the caller's text alone otherwise, which is why many tests start from the word
// "unchanged". Expected answers are literals, except in the first test, which gets them from a
// Python script. The tests with hostile input also put a limit on time.
const std::string kFixture = QV_TEST_SOURCE_DIR "/fixtures/soap_request.xml";

std::string Quoted(const std::string& text)
{
    // Python's repr of a text without quotes or backslashes in it
    return "'" + text + "'";
}

TEST(XPathDocument, AnswersAsPythonElementTreeDoes)
{
    HXPathDocument document;
    ASSERT_EQ(document.Load(kFixture.c_str()), 1);
    ASSERT_EQ(document.RegisterNamespace("soap", "http://www.w3.org/2003/05/soap-envelope"), 1);
    ASSERT_EQ(document.RegisterNamespace("q", "urn:example:api"), 1);
    const struct {
        const char* kind;
        const char* xpath;
        const char* etreePath;
        // ElementTree paths select elements only, so an attribute is named separately; null means
        // the query asks for a count or an element's text.
        const char* attribute;
    } cases[] = {
        {"count", "/soap:Envelope/soap:Body/q:GetSchedule/q:User", "./soap:Body/q:GetSchedule/q:User", nullptr},
        {"count", "//q:Start", ".//q:Start", nullptr},
        {"count", "//q:Missing", ".//q:Missing", nullptr},
        {"count", "//q:User[@id='8']", ".//q:User[@id='8']", nullptr},
        {"text", "//q:User[@id='8']", ".//q:User[@id='8']", nullptr},
        {"text", "//q:Auth", ".//q:Auth", nullptr},
        {"text", "//q:Range", ".//q:Range", nullptr},
        {"text", "//q:Note", ".//q:Note", nullptr},
        {"text", "//q:User", ".//q:User", nullptr},
        {"attr", "//q:User[1]/@id", ".//q:GetSchedule/q:User[1]", "id"},
        {"attr", "//q:Auth/@q:mode", ".//q:Auth", "q:mode"},
    };
    // The script gets the fixture path on the first line and then one query per line, as kind,
    // path and optional attribute. It answers with one line per query in the same order, so both
    // loops must walk the cases alike.
    std::string queries = kFixture + "\n";
    for (const auto& c : cases)
        queries += std::string(c.kind) + " " + c.etreePath + (c.attribute ? std::string(" ") + c.attribute : "") + "\n";
    std::istringstream answers(RunPythonReference("etree_reference.py", queries));
    for (const auto& c : cases) {
        std::string expected;
        // Output that ends early stops the test here, rather than letting later cases be compared
        // with empty lines.
        ASSERT_TRUE(std::getline(answers, expected)) << "no reference answer for " << c.xpath;
        if (std::string(c.kind) == "count") {
            EXPECT_EQ(std::to_string(document.Count(c.xpath)), expected) << c.xpath;
            continue;
        }
        HBasicString<> text("unchanged");
        const int found = document.GetText(c.xpath, text);
        // The quotes keep a node with empty text, '', apart from no answer, None.
        EXPECT_EQ(found ? Quoted(text.GetText()) : "None", expected) << c.xpath;
        if (!found) {
            EXPECT_STREQ(text.GetText(), "unchanged") << c.xpath;
        }
    }
}

TEST(XPathDocument, FilteredCharactersParseAsIfAbsent)
{
    const std::string clean = "<a><b>x y</b></a>";
    // Dropped characters leave no gap: "x\x01 \x1Fy" reads as "x y". The \xC3 opens a two-byte
    // sequence that "y" cannot complete, and that fails the whole document instead of being
    // filtered out.
    const struct {
        const char* name;
        std::string text;
        int parsed;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + clean, 1},
        {"CR line ends", "<a>\r\n<b>x y</b>\r\n</a>", 1},
        {"control characters", "<a><b>x\x01 \x1Fy</b></a>", 1},
        {"invalid UTF-8", "<a><b>x \xC3y</b></a>", 0},
        {"no document", "", 0},
    };
    for (const auto& c : cases) {
        HXPathDocument document;
        EXPECT_EQ(document.Parse(HBasicString<>(c.text.c_str(), int(c.text.size()))), c.parsed) << c.name;
        HBasicString<> text;
        // The parse result serves as the expected answer here as well: a parsed document has
        // exactly one /a/b, and a failed one answers 0.
        EXPECT_EQ(document.GetText("/a/b", text), c.parsed) << c.name;
        if (c.parsed) {
            EXPECT_STREQ(text.GetText(), "x y") << c.name;
        }
    }
}

// Recovery keeps what libxml2's reader recovers from (an undeclared prefix);
// a document cut short gives no document at all.
TEST(XPathDocument, RecoversWhereTheReaderDoes)
{
    HXPathDocument document;
    ASSERT_EQ(document.Parse("<p:list><p:item>one</p:item><p:item>two</p:item></p:list>"), 1);
    // The list and its two items make three. They are counted with "*" because the prefix p has no
    // namespace URI to register.
    EXPECT_EQ(document.Count("//*"), 3);
    HXPathDocument truncated;
    // The second item is never closed, so the end tag of the list does not match the open element.
    EXPECT_EQ(truncated.Parse("<list><item>one</item><item>two</list>"), 0);
    EXPECT_EQ(truncated.Count("//item"), 0);
}

TEST(XPathDocument, QueriesThatCannotBeAnsweredGiveZero)
{
    HXPathDocument unparsed;
    HBasicString<> text("unchanged");
    EXPECT_EQ(unparsed.Count("/a"), 0);
    EXPECT_EQ(unparsed.GetText("/a", text), 0);
    EXPECT_EQ(unparsed.RegisterNamespace("p", "urn:p"), 0);
    HXPathDocument document;
    ASSERT_EQ(document.Parse("<a xmlns:p='urn:p'><p:b>1</p:b><p:b>2</p:b></a>"), 1);
    EXPECT_EQ(document.Count("//p:b"), 0);  // prefix not registered
    EXPECT_EQ(document.Count("count(//*)"), 0);  // not a node set
    EXPECT_EQ(document.Count("//["), 0);
    // local-name() matches without a registered prefix, so it is the two matches that make this
    // fail and not the namespace.
    EXPECT_EQ(document.GetText("//*[local-name()='b']", text), 0);  // two nodes
    EXPECT_STREQ(text.GetText(), "unchanged");
    // Registering after earlier queries have failed still takes effect for the ones that follow.
    ASSERT_EQ(document.RegisterNamespace("p", "urn:p"), 1);
    EXPECT_EQ(document.Count("//p:b"), 2);
    // A namespace node is a structure of its own in libxml2, not an element or attribute node; its
    // text is the URI.
    EXPECT_EQ(document.GetText("/a/namespace::p", text), 1);
    EXPECT_STREQ(text.GetText(), "urn:p");
}

TEST(XPathDocument, UnreadableFileGivesZero)
{
    HXPathDocument document;
    EXPECT_EQ(document.Load("/nonexistent/file.xml"), 0);
    EXPECT_EQ(document.Load(nullptr), 0);
}

// Two documents alive at once: destroying one leaves the other usable.
TEST(XPathDocument, DocumentsAreIndependent)
{
    auto first = std::make_unique<HXPathDocument>();
    HXPathDocument second;
    ASSERT_EQ(first->Parse("<a>1</a>"), 1);
    ASSERT_EQ(second.Parse("<b>2</b>"), 1);
    // The first document goes before the second is queried, so library state torn down along with
    // it would show up here.
    first.reset();
    HBasicString<> text;
    EXPECT_EQ(second.GetText("/b", text), 1);
    EXPECT_STREQ(text.GetText(), "2");
}

// External entities are neither fetched nor read, and nested entities do not
// expand without bound (the classic "billion laughs").
TEST(XPathDocument, EntitiesReachNoFileAndDoNotExplode)
{
    ScratchDirectory scratch;
    const std::string secret = scratch.Write("secret.txt", "top secret");
    const std::string external = "<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + secret +
                                 "'><!ENTITY n SYSTEM 'http://127.0.0.1:9/x'>]><a><b>&x;</b><c>&n;</c></a>";
    HXPathDocument document;
    // Refusing the document and parsing it without the entity are both acceptable; only the file's
    // content showing up in the text is a failure.
    if (document.Parse(HBasicString<>(external.c_str())) == 1) {
        HBasicString<> text;
        if (document.GetText("/a/b", text) == 1) {
            EXPECT_EQ(std::string(text.GetText()).find("top secret"), std::string::npos);
        }
    }
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 'lollollollollollollollollollol'>";
    // Each level repeats the one below ten times, so &l9; stands for 10^9 copies of l0: gigabytes
    // of text from an input of less than a kilobyte.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " '";
        for (int copy = 0; copy < 10; ++copy)
            laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><l><a>&l9;</a></l>";
    const auto started = std::chrono::steady_clock::now();
    HXPathDocument bomb;
    if (bomb.Parse(HBasicString<>(laughs.c_str())) == 1) {
        HBasicString<> text;
        // The result is ignored because a refusal is fine too; the text then stays empty and
        // passes the length check.
        bomb.GetText("/l/a", text);
        EXPECT_LT(text.GetLength(), 1 << 20);
    }
    // The clock covers the query as well as the parse, since the expansion could happen in either.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace

namespace {

// Attributes, documents and document types are not laid out as element
// nodes: their text must be read through their own kind.
TEST(XPathDocument, TextOfEveryKindOfNode)
{
    HXPathDocument document;
    ASSERT_EQ(document.Parse("<!DOCTYPE a [<!ATTLIST b key ID #IMPLIED>]>"
                             "<a><b xml:id='first' key='k1'>t<c/></b><!--note--><?pi data?></a>"),
              1);
    // An element gives only the text directly inside it: /a is empty although its child b holds
    // "t", where XPath's own string() would return "t". The document node is likewise empty, yet
    // both count as found.
    const struct {
        const char* xpath;
        const char* text;
    } cases[] = {
        {"//b/@xml:id", "first"},
        {"//b/@key", "k1"},
        {"/", ""},
        {"/a", ""},
        {"//b", "t"},
        {"//c", ""},
        {"//comment()", "note"},
        {"//processing-instruction()", "data"},
        {"//b/text()", "t"},
    };
    for (const auto& c : cases) {
        // The starting value proves that an expected empty text was really written by GetText.
        HBasicString<> text("unchanged");
        EXPECT_EQ(document.GetText(c.xpath, text), 1) << c.xpath;
        EXPECT_STREQ(text.GetText(), c.text) << c.xpath;
    }
}

TEST(XPathDocument, TellsADocumentThatDeclaresADocumentType)
{
    struct Case {
        const char* text;
        bool declared;
    } const cases[] = {
        {"<a>x</a>", false},
        {"<?xml version=\"1.0\"?><!-- <!DOCTYPE a> --><a><![CDATA[<!DOCTYPE a>]]></a>", false},
        {"<!DOCTYPE a><a/>", true},
        {"<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a/>", true},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", true},
    };
    for (const Case& c : cases) {
        HXPathDocument document;
        ASSERT_EQ(document.Parse(c.text), 1) << c.text;
        EXPECT_EQ(document.HasDocumentType(), c.declared) << c.text;
    }
    // A document that was never parsed answers false.
    EXPECT_FALSE(HXPathDocument().HasDocumentType());
}

}  // namespace

namespace {

// " a0='v' a1='v' ..." with count attributes, or namespace declarations.
std::string CrowdOfAttributes(int count, const char* name = " a")
{
    std::string text;
    // The counter keeps the names distinct, because a repeated attribute is not well-formed and
    // could fail a parse for a reason other than the number.
    for (int i = 0; i < count; ++i)
        text += name + std::to_string(i) + "='v'";
    return text;
}

// A tag of more attributes than any real document carries gives no
// document, and cheaply; at the most it is read as usual. Only attributes of
// tags count: '=' in values, comments, CDATA sections, processing
// instructions and text are none, and namespace declarations are some.
TEST(XPathDocument, TagsOfTooManyAttributesGiveNoDocument)
{
    const int most = HXPathDocument::kMostAttributes;
    // Twice the limit, so counting bare "=" signs instead of attributes would refuse the documents
    // that hold this text.
    const std::string manyEquals(2 * most, '=');
    // The limit applies to each tag by itself: two tags at the limit in one document are accepted.
    // In the case with most - 2 attributes, q and r bring the tag to exactly the limit, and the
    // ">" inside r's value must not be taken for the end of the tag.
    const struct {
        std::string text;
        int parsed;
    } cases[] = {
        {"<a" + CrowdOfAttributes(most) + "/>", 1},
        {"<a" + CrowdOfAttributes(most + 1) + "/>", 0},
        {"<a><b" + CrowdOfAttributes(most) + "/><c" + CrowdOfAttributes(most) + "/></a>", 1},
        {"<a><b/><c" + CrowdOfAttributes(most + 1) + ">x</c></a>", 0},
        {"<a" + CrowdOfAttributes(most + 1, " xmlns:p") + "/>", 0},
        {"<a" + CrowdOfAttributes(most - 2) + " q=\"" + manyEquals + "\" r='>" + manyEquals + "'/>", 1},
        {"<a><!-- " + manyEquals + " --><![CDATA[<b " + manyEquals + ">]]><?pi " + manyEquals + "?>" + manyEquals +
             "</a>",
         1},
        {"<a><!-- <b" + CrowdOfAttributes(most + 1) + "> --></a>", 1},
    };
    for (const auto& c : cases) {
        HXPathDocument document;
        // The message shows only the first 120 characters, as these documents run to thousands.
        EXPECT_EQ(document.Parse(HBasicString<>(c.text.c_str())), c.parsed) << c.text.substr(0, 120);
        EXPECT_EQ(document.IsLoaded(), c.parsed == 1);
    }
    HXPathDocument kept;
    ASSERT_EQ(kept.Parse(HBasicString<>(("<a" + CrowdOfAttributes(most) + "/>").c_str())), 1);
    HBasicString<> text;
    // Attributes are numbered from 0, so a255 is the 256th; this query holds only while
    // kMostAttributes is at least 256.
    EXPECT_EQ(kept.GetText("/a/@a255", text), 1);
    EXPECT_STREQ(text.GetText(), "v");
    // The text is built before the clock starts, so the two seconds measure the parser's refusal
    // and not the test's own string work.
    const std::string crowd = "<a" + CrowdOfAttributes(100000) + "/>";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(HXPathDocument().Parse(HBasicString<>(crowd.c_str())), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
