// XML-RPC values, messages and the reader: what Python's xmlrpc.client
// writes reads back with every type, a message assembled from the values'
// text forms (as page templates write them) reads in Python, the structure
// and encoding rules, the ISO 8601 forms, and refusal of deep nesting.
#include <cstdio>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "HexText.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "script/HXmlRpcEventHandler.h"
#include "script/XmlRpcText.h"

namespace {

// Turns two hex digits at a time into one byte, so "0AFF" gives the bytes 0A and FF. An unpaired
// last digit is ignored, and std::stoi throws when a pair does not start with a hex digit.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// For values that come back as pointers, such as properties and call results. The pointer is
// dereferenced unchecked, so it must not be null.
std::string Str(const HValue* value)
{
    return value->GetString();
}

std::string Str(const HValue& value)
{
    return value.GetString();
}

// Returns the code of the server exception, or 0 when the document was read. The message itself is
// discarded, so tests that look at its content call ReadXmlRpcText directly.
int ErrorOf(const std::string& document)
{
    try {
        ReadXmlRpcText(document.c_str(), static_cast<int32_t>(document.size()));
    } catch (const HServerException& e) {
        return e.GetCode();
    }
    return 0;
}

// Reference: Python's xmlrpc.client.dumps.
TEST(HXmlRpcTest, ReadsWhatPythonWrites)
{
    const std::string output = RunPythonReference("xmlrpc_dump.py", "");
    ASSERT_FALSE(output.empty());
    std::vector<std::string> documents;
    // The script prints one document per line in hex. A line break or a non-ASCII byte inside a
    // document therefore cannot be mistaken for the end of its line.
    for (size_t at = 0; at < output.size();) {
        const size_t end = output.find('\n', at);
        documents.push_back(FromHex(output.substr(at, end - at)));
        at = end + 1;
    }
    // The documents are picked by fixed position below, 0 to 4, so a different number has to end
    // the test here.
    ASSERT_EQ(documents.size(), 5u);

    auto call = ReadXmlRpcText(documents[0].c_str(), -1);
    ASSERT_TRUE(call);
    EXPECT_EQ(std::string(call->m_methodName.GetText()), "api.call");
    EXPECT_EQ(std::string(call->m_encoding.GetText()), "ISO-8859-1");
    ASSERT_EQ(call->GetParamCount(), 11);
    struct {
        int index;
        const char* type;
        // ScalarValue is the text form as it would stand in XML: markup characters are escaped,
        // bytes are base64 and the double has six decimals. Parameters 7, 8 and 10 are missing
        // here because they are checked one by one further down.
        const char* scalar;
    } scalars[] = {
        {0, "int", "7"}, {1, "int", "-3"}, {2, "double", "2.500000"}, {3, "boolean", "1"}, {4, "boolean", "0"},
        {5, "string", "a&lt;b&amp;c&quot;d"}, {6, "string", ""}, {9, "base64", "AWJpbn8="},
    };
    for (const auto& s : scalars) {
        HXmlRpcValue* value = call->GetParam(s.index);
        EXPECT_EQ(Str(value->GetProperty("Type")), s.type) << s.index;
        EXPECT_EQ(Str(value->GetProperty("ScalarValue")), s.scalar) << s.index;
    }
    // GetScalar gives the decoded value where ScalarValue gave the escaped one: "a&lt;b" there is
    // "a<b" here, and "AWJpbn8=" is five raw bytes.
    EXPECT_EQ(Str(call->GetParam(5)->GetScalar()), "a<b&c\"d");
    // The literal is split after \x01 because b is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(Str(call->GetParam(9)->GetScalar()), "\x01" "bin\x7F");

    HXmlRpcValue* list = call->GetParam(7);
    EXPECT_EQ(Str(list->GetProperty("Type")), "array");
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItemValue(0).GetInt(), 1);
    EXPECT_EQ(Str(list->GetItemValue(1)), "two");
    EXPECT_EQ(list->GetItem(2)->GetItemValue(0).GetDouble(), 3.0);

    HXmlRpcValue* record = call->GetParam(8);
    // "name" is the built-in "Name" property; the member is reached by name.
    EXPECT_TRUE(Str(record->GetProperty("name")).empty());
    // GetMemberValue looks among the struct's own members, so a member whose name matches a
    // built-in property can still be reached.
    EXPECT_EQ(Str(record->GetMemberValue("name")), "N");
    EXPECT_EQ(Str(record->GetMember("nested")->GetProperty("Name")), "nested");
    EXPECT_EQ(record->GetMember("nested")->GetMember("k")->GetItemValue(0).GetInt(), 1);
    EXPECT_EQ(record->GetMember("empty")->GetProperty("IsEmpty")->GetInt(), 1);

    // A date-time without a zone is local time; its text form is UTC.
    HXmlRpcValue* when = call->GetParam(10);
    EXPECT_EQ(Str(when->GetProperty("Type")), "dateTime.iso8601");
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 123 and 0 mean January 2023. With
    // tm_isdst at -1, mktime works out for itself whether daylight saving applies.
    local.tm_year = 123, local.tm_mon = 0, local.tm_mday = 2, local.tm_hour = 10, local.tm_min = 20,
    local.tm_sec = 30, local.tm_isdst = -1;
    // The expected text is worked out through the machine's own time zone, so the check holds
    // wherever the test runs.
    const time_t stamp = std::mktime(&local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&stamp));
    EXPECT_EQ(Str(when->GetProperty("ScalarValue")), expected);

    // Bytes are read as ISO-8859-1 characters whatever the declaration says:
    // the Shift_JIS bytes arrive one character each.
    auto japanese = ReadXmlRpcText(documents[1].c_str(), -1);
    HBasicString<> latin1;
    // char may be signed, and the cast keeps the byte \x93 at 147 instead of a negative character
    // code.
    for (char byte : std::string("\x93\xFA\x96\x7B\x8C\xEA"))
        latin1.AppendChar(static_cast<unsigned char>(byte));
    EXPECT_EQ(Str(japanese->GetParam(0)->GetScalar()), latin1.GetText());
    // Character references other than the four XML ones stay as written.
    auto ascii = ReadXmlRpcText(documents[2].c_str(), -1);
    EXPECT_EQ(Str(ascii->GetParam(0)->GetScalar()), "&#26085;&#26412;&#35486;");
    EXPECT_TRUE(ascii->m_methodName.IsEmpty());

    auto fault = ReadXmlRpcText(documents[3].c_str(), -1);
    // A fault is read like any other message: its struct becomes the single parameter, and
    // faultCode and faultString are ordinary members.
    ASSERT_EQ(fault->GetParamCount(), 1);
    EXPECT_EQ(fault->GetParam(0)->GetMemberValue("faultCode").GetInt(), 4);
    EXPECT_EQ(Str(fault->GetParam(0)->GetMemberValue("faultString")), "Too many parameters");

    EXPECT_EQ(ErrorOf(documents[4]), 11008);
}

// A message written from the values' "Type" and "ScalarValue", as a page
// template writes one.
void WriteValue(HXmlRpcValue& value, std::string& xml)
{
    // The type name doubles as the element name, so one pair of lines opens and closes each kind
    // of value. Arrays and structs recurse, with an extra <data> around array items and a <member>
    // around struct members.
    const std::string type = Str(value.GetProperty("Type"));
    xml += "<value><" + type + ">";
    if (type == "array" || type == "struct") {
        xml += type == "array" ? "<data>" : "";
        // GetIterator throws for an empty array or struct, so containers passed in here need at
        // least one item.
        for (HIterator* it = value.GetIterator(); it->HasNext();) {
            auto* item = static_cast<HXmlRpcValue*>(it->GetNext());
            if (type == "struct")
                xml += "<member><name>" + std::string(item->GetName().GetText()) + "</name>";
            WriteValue(*item, xml);
            xml += type == "struct" ? "</member>" : "";
        }
        xml += type == "array" ? "</data>" : "";
    } else {
        // The text form is already escaped and is appended as it is. Escaping it again would turn
        // "&lt;" into "&amp;lt;".
        xml += Str(value.GetProperty("ScalarValue"));
    }
    xml += "</" + type + "></value>";
}

// Reference: Python's xmlrpc.client.loads.
TEST(HXmlRpcTest, PythonReadsWhatTemplatesWrite)
{
    // A new value has no kind yet; adding the first member makes it a struct.
    HXmlRpcValue root;
    root.AddIntMember("count", 42);
    root.AddDoubleMember("ratio", 0.25);
    // "2" is accepted as a boolean and must reach Python as True, which works because the text
    // form writes 1 for it.
    root.AddMemberFromText("flag", HXmlRpcValue::kBoolean, "2");
    root.AddStringMember("text", "<a href=\"x\">&amp;</a> \xE6\x97\xA5");
    root.AddMemberFromText("bytes", HXmlRpcValue::kBase64, "AWJp\nbn8=");
    root.AddMemberFromText("when", HXmlRpcValue::kDateTime, "2023-01-02T10:20:30Z");
    // The unique_ptr owns the list until SetMember has returned 1. If the assertion fails, the
    // test returns and the list is freed here; after success root owns it, and release() gives up
    // the pointer without deleting.
    auto list = std::make_unique<HXmlRpcValue>();
    list->AddIntItem(1);
    list->AddStringItem("two");
    ASSERT_EQ(root.SetMember("list", list.get()), 1);
    // WriteValue takes the <name> text from the item itself, so the list has to carry its name.
    list.release()->SetName("list");
    std::string xml = "<?xml version=\"1.0\"?><methodResponse><params><param>";
    WriteValue(root, xml);
    xml += "</param></params></methodResponse>";
    // Hex keeps the document on one input line and carries its UTF-8 bytes unchanged. The XML
    // declaration names no encoding, so Python reads the text as UTF-8.
    EXPECT_EQ(RunPythonReference("xmlrpc_load.py", ToHex(xml) + "\n"),
              "([{'count': 42, 'ratio': 0.25, 'flag': True, 'text': '<a href=\"x\">&amp;</a> \xE6\x97\xA5', "
              "'bytes': b'\\x01bin\\x7f', 'when': 'DateTime 2023-01-02T10:20:30Z', "
              "'list': [1, 'two']}], None)\n");
}

TEST(HXmlRpcTest, StructureRules)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // The cases place a fragment between call and end, so it stands inside the first parameter of
    // an otherwise valid call.
    const std::string call = decl + "<methodCall><methodName>m</methodName><params><param>";
    const std::string end = "</param></params></methodCall>";
    // Code 0 means the document is accepted. Loose text before a typed element passes, and so does
    // a second scalar in the same value, but a scalar after a struct is refused with 11051.
    struct {
        std::string document;
        int code;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodCall/>", 11008},
        {"<?xml version=\"1.1\" encoding=\"US-ASCII\"?><methodCall/>", 11007},
        {decl + "<methodcall/>", 11054},
        {decl + "<methodCall><params/></methodCall>", 11055},
        {decl + "<methodCall><methodName>m</methodName><param/></methodCall>", 11051},
        {call + "<value><int>x</int></value>" + end, 11052},
        {call + "<value><boolean>yes</boolean></value>" + end, 11052},
        {call + "<value><nil/></value>" + end, 11051},
        {call + "<value>a<int>1</int></value>" + end, 0},
        {call + "<value><struct><member><name>a</name><value/></member></struct><int>1</int></value>" + end,
         11051},
        {call + "<value>x<array><data/></array></value>" + end, 0},
        {call + "<value><int>1</int><string>s</string></value>" + end, 0},
        {"<methodCall/>", 11004},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.document), c.code) << c.document;

    // The first parameter has white space before <int>, which must not turn it into a string. The
    // second is an empty value, which reads as an empty string.
    auto message = ReadXmlRpcText((call + "<value>\n <int>5</int></value></param><param><value/></param><param>"
                                   "<value><struct><member><value>v1</value><name>late</name></member>"
                                   "<member><value>v2</value></member><member><name>k</name><value>a</value>"
                                   "</member><member><name>k</name><value>b</value></member></struct></value>" + end)
                                      .c_str(), -1);
    ASSERT_EQ(message->GetParamCount(), 3);
    EXPECT_EQ(Str(message->GetParam(0)->GetProperty("Type")), "int");
    EXPECT_EQ(message->GetParam(0)->GetScalar().GetInt(), 5);
    EXPECT_EQ(Str(message->GetParam(1)->GetProperty("Type")), "string");
    HXmlRpcValue* record = message->GetParam(2);
    // A value is filed under the name in effect when it is read. v1 comes before its <name>, so it
    // gets the empty name; "late" then stays in effect and is given to v2, whose member has no
    // name.
    EXPECT_EQ(Str(record->GetMemberValue("")), "v1");
    EXPECT_EQ(Str(record->GetMemberValue("late")), "v2");
    // A repeated name replaces the earlier value, so "b" wins. That leaves three members: the
    // empty name, late and k.
    EXPECT_EQ(Str(record->GetMemberValue("k")), "b");
    EXPECT_EQ(record->GetCount(), 3);
}

TEST(HXmlRpcTest, DeepNestingIsRefused)
{
    std::string deep = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><methodCall><methodName>m</methodName>"
                       "<params><param>";
    for (int i = 0; i < 100000; ++i)
        deep += "<value><array><data>";
    // The elements are never closed, yet the code is 11051 and not the 11006 of an unbalanced
    // document: the reader gives up at the depth limit, long before the text ends.
    EXPECT_EQ(ErrorOf(deep), 11051);
    std::string fits = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><methodResponse><params><param>";
    // Nesting of exactly kMaxDepth arrays must still be read, which pins the limit from below. The
    // innermost array is empty.
    for (size_t i = 0; i < HXmlRpcEventHandler::kMaxDepth; ++i)
        fits += "<value><array><data>";
    for (size_t i = 0; i < HXmlRpcEventHandler::kMaxDepth; ++i)
        fits += "</data></array></value>";
    fits += "</param></params></methodResponse>";
    EXPECT_EQ(ErrorOf(fits), 0);
    // Entities are never expanded: a billion-laughs DOCTYPE is just skipped.
    const std::string laughs = "<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                               "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><methodResponse><params><param>"
                               "<value>&b;</value></param></params></methodResponse>";
    auto message = ReadXmlRpcText(laughs.c_str(), -1);
    EXPECT_EQ(Str(message->GetParam(0)->GetScalar()), "&b;");
}

TEST(HXmlRpcTest, ReadsFiles)
{
    ScratchDirectory scratch;
    const std::string path = scratch.Path() + "/call.xml";
    const std::string document = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><methodCall><methodName>f</methodName>"
                                 "<params><param><value><i4>9</i4></value></param></params></methodCall>";
    // Binary mode writes the bytes unchanged, and closing the file before the read makes sure that
    // they have left the buffer.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(document.data(), 1, document.size(), file);
    std::fclose(file);
    auto message = ReadXmlRpcFile(path.c_str());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetParam(0)->GetScalar().GetInt(), 9);
    // A file that cannot be opened gives an empty result and no exception, unlike a malformed
    // document.
    EXPECT_FALSE(ReadXmlRpcFile((scratch.Path() + "/missing.xml").c_str()));
}

TEST(HXmlRpcTest, Iso8601Forms)
{
    // The result is 1 for a time with a zone, 0 for one without and -1 for a refused text, whose
    // time columns are not compared. A fraction belongs to the last unit given: 10:20.5 is 10:20
    // and 30 seconds.
    struct {
        const char* text;
        int result;
        int hour, minute, second;
    } cases[] = {
        {"2023-01-02", 0, 0, 0, 0},
        {"20230102", 0, 0, 0, 0},
        {"2023-1-2", -1, 0, 0, 0},
        {"2023-x1-02", -1, 0, 0, 0},
        {"2023-01-02T10:20", 0, 10, 20, 0},
        {"2023-01-02T10:20.5", 0, 10, 20, 30},
        {"2023-01-02T10:20:30.5Z", 1, 10, 20, 30},
        {"2023-01-02T10:20:30.55", -1, 0, 0, 0},
        {"2023-01-02T1020", 0, 10, 20, 0},
        {"2023-01-02T102030", 0, 10, 20, 30},
        {"2023-01-02T10:20:30+9", -1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // All fields start at zero, so a text with a date alone compares equal to midnight.
        std::tm fields{};
        int zoneHours = 0, zoneMinutes = 0;
        EXPECT_EQ(ParseIso8601(c.text, fields, zoneHours, zoneMinutes), c.result) << c.text;
        if (c.result >= 0) {
            // Comparing total seconds, 37230 for 10:20:30, leaves open how the parser spreads a
            // fraction over the fields.
            EXPECT_EQ(fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec,
                      c.hour * 3600 + c.minute * 60 + c.second) << c.text;
        }
    }
    time_t utc = 0, plus9 = 0, minus5 = 0;
    ASSERT_EQ(Iso8601ToTimeT("2023-01-02T10:20:30Z", utc), 1);
    // The offset is subtracted to get UTC: 19:20:30 less nine hours and 05:20:30 plus five hours
    // are both 10:20:30. The colon in the zone is optional.
    ASSERT_EQ(Iso8601ToTimeT("2023-01-02T19:20:30+09:00", plus9), 1);
    ASSERT_EQ(Iso8601ToTimeT("2023-01-02T05:20:30-0500", minus5), 1);
    EXPECT_EQ(utc, 1672654830);
    EXPECT_EQ(plus9, utc);
    EXPECT_EQ(minus5, utc);
}

TEST(HXmlRpcTest, ValuesAndScriptSurface)
{
    HXmlRpcValue text;
    // Unescaping happens once. "&amp;lt;" becomes "&lt;"; a second pass would wrongly give "<".
    text.SetFromText(HXmlRpcValue::kString, "&amp;lt;");
    EXPECT_EQ(Str(text.GetScalar()), "&lt;");
    HXmlRpcValue flag;
    flag.SetFromText(HXmlRpcValue::kBoolean, "2");
    // The number is kept as given, and it is ScalarValue that reduces it to 1.
    EXPECT_EQ(flag.GetScalar().GetInt(), 2);
    EXPECT_EQ(flag.GetProperty("ScalarValue")->GetInt(), 1);
    EXPECT_THROW(text.SetFromText(HXmlRpcValue::kDate, "x"), HServerException);

    HXmlRpcValue list;
    // The first item makes the value an array. From then on, setting a scalar or adding a member
    // is refused with 0 instead of an exception.
    EXPECT_EQ(list.AddIntItem(1), 1);
    EXPECT_EQ(list.AddIntItem(2), 1);
    EXPECT_EQ(list.SetInt(3), 0);
    EXPECT_EQ(list.AddIntMember("x", 1), 0);
    HArgs five;
    five.Add(HValue().SetInt(5));
    // The list has two items, so index 5 is out of range, and a script call reports that by
    // throwing.
    EXPECT_THROW(list.Call("GetValue", five), HInvalidArgumentException);

    HXmlRpcValue record;
    // The member has the name of a built-in property. GetProperty keeps returning the built-in
    // one, while GetValue reaches the member by position or by name.
    record.AddStringMember("Type", "shadowed");
    record.AddIntMember("b", 2);
    EXPECT_EQ(Str(record.GetProperty("Type")), "struct");
    HArgs zero, name;
    zero.Add(HValue().SetInt(0));
    name.Add(HValue().SetString("Type"));
    EXPECT_EQ(Str(record.Call("GetValue", zero)), "shadowed");
    EXPECT_EQ(Str(record.Call("GetValue", name)), "shadowed");
    EXPECT_EQ(record.Call("HasValue", name)->GetInt(), 1);
    // A member's name also works as a method. With index 0 it returns the member object itself,
    // not a copy, hence the comparison of pointers.
    EXPECT_EQ(record.Call("b", zero)->GetObject(), record.GetMember("b"));

    HXmlRpcValue emptyList, scalar;
    emptyList.SetKind(HXmlRpcValue::kArray);
    scalar.SetInt(1);
    // A scalar counts as empty just like an array without items, and asking either for an iterator
    // throws. ADD_FAILURE is reached when no exception came.
    for (HXmlRpcValue* value : {&emptyList, &scalar}) {
        EXPECT_EQ(value->GetProperty("IsEmpty")->GetInt(), 1);
        try {
            value->GetIterator();
            ADD_FAILURE();
        } catch (const HServerException& e) {
            EXPECT_EQ(e.GetCode(), 501);
        }
    }
    // A value that already holds a scalar cannot be turned into an array.
    EXPECT_THROW(scalar.SetKind(HXmlRpcValue::kArray), HServerException);
}

} // namespace
