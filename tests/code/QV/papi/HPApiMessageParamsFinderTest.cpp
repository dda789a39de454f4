// The Message service's readers on parsed envelopes: items are numbered
// among the parameter elements without the request token, a thread's parts
// and files are read below its item, the k-th file is counted over every
// file of the element whatever its parent, and a name that is not plain
// finds nothing.
#include "QV/papi/HPApiMessageParamsFinder.h"

#include <gtest/gtest.h>

#include <string>

#include "script/HXPathDocument.h"

namespace {

// Checks a reader of Message request parameters on small SOAP envelopes that are parsed for real.
// Load wraps a fragment in an envelope, parses it into the fixture's document and returns the
// finder bound to that document, so a test loads first and reads afterwards. The readers answer 1
// when a value was found and 0 when not, and hand the value back through an out argument. Several
// checks preset that argument, so a reader that wrote to it on a miss would be noticed.
class MessageParamsFinder : public testing::Test {
protected:
    HPApiMessageParamsFinder& Load(const std::string& parameters)
    {
        const std::string text =
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><m:A xmlns:m=\"urn:m\">"
            "<parameters>" + parameters + "</parameters></m:A></soap:Body></soap:Envelope>";
        EXPECT_EQ(m_document.Parse(HBasicString<>(text.c_str(), static_cast<int>(text.size()))), 1);
        // XPath resolves a prefix by the bindings registered with the evaluator, not by the xmlns
        // in the text, so this URI has to equal the one the envelope declares.
        EXPECT_EQ(m_document.RegisterNamespace("soap", "http://www.w3.org/2003/05/soap-envelope"), 1);
        return m_finder;
    }
    static std::string Text(const HBasicString<>& text) { return text.GetText(); }

    // Declared before the finder, which takes its address: members are built in this order and
    // destroyed in reverse, so the document outlives its reader.
    HXPathDocument m_document;
    HPApiMessageParamsFinder m_finder{&m_document};
};

TEST_F(MessageParamsFinder, ATokenFirstDoesNotShiftTheItems)
{
    HPApiMessageParamsFinder& f = Load("<request_token>tok</request_token><thread_id>1-2</thread_id>"
                                       "<thread_id>3-4</thread_id>");
    int32_t count = 0;
    ASSERT_EQ(f.CountItems(count, nullptr), 1);
    EXPECT_EQ(count, 2);
    HBasicString<> text;
    // Positions count from 1 and skip the token: item 1 is "1-2" although that element is the
    // second child of the parameters.
    ASSERT_EQ(f.GetItemOwnText(1, text), 1);
    EXPECT_EQ(Text(text), "1-2");
    ASSERT_EQ(f.GetItemOwnText(2, text), 1);
    EXPECT_EQ(Text(text), "3-4");
    EXPECT_EQ(f.GetItemOwnText(3, text), 0);
}

TEST_F(MessageParamsFinder, AThreadItemWithAddresseesRemovalsAndFiles)
{
    HPApiMessageParamsFinder& f = Load(
        "<create_thread draft_id=\"-1-9\"><thread id=\"0-5\" subject=\"Subject\" confirm=\"TRUE\">"
        "<addressee user_id=\"7\"/><addressee user_id=\"x\"/><content body=\"Body\" html_body=\"&lt;p&gt;\"/>"
        "<file id=\"a\" name=\"one.txt\" mime_type=\"text/plain\"/><group><file id=\"b\" name=\"two.txt\"/></group>"
        "</thread><remove_file_id>11</remove_file_id><file id=\"a\"><content>QUJD</content></file>"
        "<file id=\"b\"><content>REVG</content></file></create_thread>"
        "<create_thread><thread subject=\"Second\" confirm=\"no\"/></create_thread>");
    HBasicString<> text;
    ASSERT_EQ(f.GetItemAttr(1, "draft_id", text), 1);
    EXPECT_EQ(Text(text), "-1-9");
    ASSERT_EQ(f.GetThreadAttr(1, "id", text), 1);
    EXPECT_EQ(Text(text), "0-5");
    ASSERT_EQ(f.GetContentAttr(1, "html_body", text), 1);
    EXPECT_EQ(Text(text), "<p>");
    // Neither 0 nor 1, so the 1 checked below must have come from the call. The second item's "no"
    // is not taken as a boolean, and the call answers 0.
    int confirm = 7;
    ASSERT_EQ(f.GetThreadConfirm(1, confirm), 1);
    EXPECT_EQ(confirm, 1);
    EXPECT_EQ(f.GetThreadConfirm(2, confirm), 0);
    EXPECT_EQ(f.GetThreadAttr(2, "id", text), 0);
    ASSERT_EQ(f.GetThreadAttr(2, "subject", text), 1);
    EXPECT_EQ(Text(text), "Second");

    // The count is of elements, readable or not: the addressee whose id is "x" is counted, but
    // reading it answers 0 and leaves id at 3.
    EXPECT_EQ(f.CountAddressees(1), 2);
    uint32_t id = 0;
    ASSERT_EQ(f.GetAddresseeId(1, 1, id), 1);
    EXPECT_EQ(id, 7u);
    id = 3;
    EXPECT_EQ(f.GetAddresseeId(1, 2, id), 0);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(f.CountRemoveFileIds(1), 1);
    ASSERT_EQ(f.GetRemoveFileId(1, 1, id), 1);
    EXPECT_EQ(id, 11u);

    // Files below the thread at any depth, numbered in document order.
    EXPECT_EQ(f.CountFiles(1, "thread"), 2);
    EXPECT_EQ(f.CountFiles(2, "thread"), 0);
    // The second file is the first one inside its group, so a position counted within each parent
    // would miss it.
    ASSERT_EQ(f.GetFileAttr(1, "thread", 2, "name", text), 1);
    EXPECT_EQ(Text(text), "two.txt");
    ASSERT_EQ(f.GetFileAttr(1, "thread", 1, "mime_type", text), 1);
    EXPECT_EQ(Text(text), "text/plain");
    EXPECT_EQ(f.GetFileAttr(1, "thread", 3, "name", text), 0);
    // The content is looked up by id below the item. The second item holds no file, so the same
    // kind of lookup finds nothing there.
    ASSERT_EQ(f.GetFileContent(1, "b", text), 1);
    EXPECT_EQ(Text(text), "REVG");
    EXPECT_EQ(f.GetFileContent(2, "a", text), 0);
}

TEST_F(MessageParamsFinder, NamesThatAreNotPlainFindNothing)
{
    HPApiMessageParamsFinder& f = Load("<add_follow thread_id=\"1-2\"><follow text=\"t\"/>"
                                       "<file id=\"7\"><content>QUJD</content></file>"
                                       "<file id=\"x\"><content>REVG</content></file></add_follow>");
    // Stays "kept" through both loops only if no failed read touches it; the plain names
    // afterwards show that the same envelope does hold readable values.
    HBasicString<> text("kept");
    for (const char* name : {"thread_id or 1=1", "@*", "a]|//*[b", "", "1st"}) {
        EXPECT_EQ(f.GetItemAttr(1, name, text), 0) << name;
        EXPECT_EQ(f.GetFollowAttr(1, name, text), 0) << name;
        EXPECT_EQ(f.CountFiles(1, name), 0) << name;
    }
    for (const char* id : {"x' or '1'='1", "x']/../*[@id='7", ""})
        EXPECT_EQ(f.GetFileContent(1, id, text), 0) << id;
    EXPECT_EQ(Text(text), "kept");
    ASSERT_EQ(f.GetFileContent(1, "7", text), 1);
    EXPECT_EQ(Text(text), "QUJD");
    ASSERT_EQ(f.GetFollowAttr(1, "text", text), 1);
    EXPECT_EQ(Text(text), "t");
}

}  // namespace
