// The stored mail in a real SQLite store with its raw messages in the file
// folder: the part tree of mails Python's email package composed, compared
// with what Python reads (the walk, part paths, leaf indexes, iteration,
// bodies), and the edge cases of the script properties and methods: sizes,
// subjects, the scheme upgrade and its reload, replies to all, a missing
// raw message, and the offset lookup of the mail index.
#include "QVObject/mail/HMail.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "QVObject/mail/HMailDWordRelation.h"
#include "QVObject/mail/HSentMail.h"
#include "QVObject/mail/MailClasses.h"
#include "objects/model/HArgs.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"

using namespace mailtest;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own scratch folder,
// an empty store and mail numbering from m1.
class HMailTest : public ::testing::Test {
protected:
    // Setup uses EXPECT because ASSERT returns from the function, which a constructor does not
    // permit. A failed Create is therefore reported, but the test body still runs.
    HMailTest()
    {
        RegisterMailClasses();
        EXPECT_TRUE(store.Create((scratch / "personal.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        std::filesystem::create_directories(scratch / "mails");
        // An ofstream does not create missing folders, so without this line Mail() would write no
        // raw message and raise no error.
        std::filesystem::create_directories(MailFolder());
        system.ActAs(kOwner);
    }
    ~HMailTest() override
    {
        // The lookup is static and would outlive the fixture. Resetting it here, even after an
        // ASSERT has ended a test early, keeps one test's own address out of the next one.
        HMail::SetOwnAddressLookup(nullptr);
        store.Close(nullptr);
    }

    // The last two folder names are the Prefix "Personal" and the Key "7" that Mail() sets. Change
    // them together, or the mails no longer find their raw messages.
    std::string MailFolder() const { return scratch / "files/Personal/7"; }
    // A stored mail whose raw message is text (none when empty).
    HMail* Mail(const std::string& raw = "", bool located = true)
    {
        // The counter gives each mail its own property name on the root (m1, m2 and so on), so
        // that a second mail in the same test does not take the place of the first.
        auto* mail = dynamic_cast<HMail*>(store.CreateObject("Mail"));
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(("m" + std::to_string(++m_count)).c_str(), mail),
                  1);
        if (!raw.empty()) {
            // The file is named after the object id of the mail. Binary mode keeps the CRLF line
            // ends as given, and the temporary stream closes at the end of the statement, so the
            // message is complete on disk before anything reads it.
            std::ofstream(MailFolder() + "/" + std::to_string(mail->GetID()), std::ios::binary) << raw;
        }
        // With located false, Prefix and Key stay unset and a test can set them itself, for
        // example while acting as another user.
        if (located) {
            Set(mail, "Prefix", "Personal");
            Set(mail, "Key", "7");
        }
        return mail;
    }
    // The .eml files exist only after Reference() has run the Python script, so a test calls that
    // first, even when it has no use for the answers.
    HMail* MailFromFile(const std::string& name)
    {
        std::ifstream in(scratch / ("mails/" + name + ".eml"), std::ios::binary);
        return Mail(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    static void Set(HObject* object, const char* name, const char* text)
    {
        HValue value;
        object->SetProperty(name, value.SetString(text));
    }
    // An absent property and an empty string can both come out as "" here. Where the difference
    // matters, the tests look at GetTag() or IsEmpty() instead.
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    // The argument list is gone when this returns, while the tests read the answer afterwards. The
    // answer of a script method must therefore not live inside its arguments.
    static const HValue* Call(HObject* object, const char* method, std::vector<HValue> values = {})
    {
        HArgs args;
        for (const HValue& value : values)
            args.Add(value);
        return object->Call(method, args);
    }
    static HValue Str(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t n) { return HValue().SetInt(n); }
    // The part paths of a list of parts.
    static std::vector<std::string> Paths(HObject* list)
    {
        std::vector<std::string> paths;
        // This takes whatever offers the collection interface, so it serves the lists of
        // attachment parts and also the mail itself, which iterates over its leaves.
        HIterator* it = InterfaceOf<HCollection>(list)->GetIterator();
        while (it->HasNext())
            paths.push_back(Text(it->GetNext(), "MultipartPath"));
        return paths;
    }
    // Takes off one CRLF at most: "a\r\n\r\n" becomes "a\r\n", and a lone "\n" stays. The size
    // check comes first because size() - 2 would wrap around on a shorter text.
    static std::string WithoutLastLineEnd(std::string text)
    {
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        return text;
    }
    picojson::object Reference()
    {
        picojson::value answers;
        const std::string output = RunPythonReference("stored_mail_parts.py", scratch / "mails");
        // picojson::parse returns its error text, so an empty result means success. If the output
        // is not a JSON object, the caller gets an empty map, not an exception.
        EXPECT_TRUE(picojson::parse(answers, output).empty()) << output;
        return answers.is<picojson::object>() ? answers.get<picojson::object>() : picojson::object{};
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // store and the system use it and must go last, and the store must come before the system that
    // is built on it.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;

private:
    int m_count = 0;
};

// Notes the path of each part the walk hands over. A nonzero answer continues the walk and 0 ends
// it. With stopAfter 2, the first call gives 1 < 2 and goes on, the second gives 2 < 2 and stops.
// A negative stopAfter sets no limit.
class AllParts : public HMail::MultiPartFunctor {
public:
    int operator()(HMailPart* part) override
    {
        paths.push_back(part->GetPartNumber().GetText());
        return stopAfter < 0 || static_cast<int>(paths.size()) < stopAfter;
    }
    std::vector<std::string> paths;
    int stopAfter = -1;
};

// The body that counts is "line one\r\nline two", 8 + 2 + 8 = 18 bytes: the line break at the very
// end is not part of it. Several tests below depend on this text and this length.
const char kPlainMail[] =
    "From: \"Taro\" <taro@example.jp>\r\nTo: hanako@example.com\r\nSubject: hello\r\n"
    "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\nline one\r\nline two\r\n";

} // namespace

TEST_F(HMailTest, PartTreeIsTheOnePythonReads)
{
    const picojson::object reference = Reference();
    // Without the fixed count, a failed Python run would leave an empty map, and the loop would
    // pass without checking a single mail.
    ASSERT_EQ(reference.size(), 4u);
    for (const auto& [name, answer] : reference) {
        SCOPED_TRACE(name);
        HMail* mail = MailFromFile(name);
        std::vector<std::string> paths, types;
        for (const picojson::value& leaf : answer.get<picojson::object>().at("leaves").get<picojson::array>()) {
            const picojson::object& entry = leaf.get<picojson::object>();
            // For such a mail paths stays empty, so the checks below also demand an empty walk, an
            // empty iteration and no leaf at index 0.
            if (entry.at("path").get<std::string>().empty())
                continue;  // a single-part mail: it is its own only leaf
            paths.push_back(entry.at("path").get<std::string>());
            types.push_back(entry.at("type").get<std::string>());
            // The path is checked in both directions: it must lead to a part, and that part must
            // report the same path again.
            HObject* part = Call(mail, "GetPartFromPath", {Str(paths.back().c_str())})->GetObject();
            ASSERT_NE(part, nullptr) << paths.back();
            EXPECT_EQ(Text(part, "MultipartPath"), paths.back());
            EXPECT_EQ(Text(part, "MIMEType"), types.back());
            if (!entry.at("filename").get<std::string>().empty()) {
                EXPECT_EQ(Text(part, "Name"), entry.at("filename").get<std::string>());
            }
        }
        AllParts walked;
        // True means the walk reached its end without being stopped by the functor.
        EXPECT_TRUE(mail->WalkParts(walked, false, false));
        EXPECT_EQ(walked.paths, paths);
        EXPECT_EQ(Paths(mail), paths) << "the iteration over the leaves";
        for (size_t i = 0; i < paths.size(); ++i) {
            HMailPart* leaf = mail->FindLeafPart(static_cast<int32_t>(i));
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ(leaf->GetPartNumber().GetText(), paths[i]);
        }
        // Leaf indexes start at 0, so the number of leaves is the first index without a part.
        EXPECT_EQ(mail->FindLeafPart(static_cast<int32_t>(paths.size())), nullptr);

        // Python's first body of each kind; our plain text goes on with the
        // later plain parts of a mixed mail, and a single-part body ends
        // before the message's last line break.
        const picojson::value& plain = answer.get<picojson::object>().at("plain");
        const picojson::value& html = answer.get<picojson::object>().at("html");
        if (plain.is<std::string>()) {
            // rfind with start position 0 can match only at the beginning, which makes this a test
            // for a prefix. Text after Python's first plain body is accepted.
            EXPECT_EQ(Text(mail, "Data").rfind(WithoutLastLineEnd(plain.get<std::string>()), 0), 0u)
                << Text(mail, "Data");
        }
        if (html.is<std::string>()) {
            EXPECT_EQ(WithoutLastLineEnd(Text(mail, "HtmlData")), WithoutLastLineEnd(html.get<std::string>()));
        }
        // The qualified call bypasses any GetProperty of HMail and reads the value as stored. By
        // now the mail has been parsed, and it must be marked with version 3.
        EXPECT_EQ(mail->HTarget::GetProperty("MailSchemeVer")->GetInt(), 3);
    }
}

TEST_F(HMailTest, BodiesTheirPathsAndTheAttachmentList)
{
    Reference();
    HMail* mixed = MailFromFile("mixed");
    // Each ".n" is one step down the tree, counted from 0: ".0.0" is the first child of the first
    // part, and ".0.1" is its sibling.
    EXPECT_EQ(Text(mixed, "DataPath"), ".0.0");
    EXPECT_EQ(Text(mixed, "HtmlDataPath"), ".0.1");
    EXPECT_EQ(Text(mixed, "CharSet"), "iso-2022-jp");
    auto* bodies = InterfaceOf<HVector>(mixed->HTarget::GetObject("ContentParts"));
    ASSERT_NE(bodies, nullptr);
    ASSERT_EQ(bodies->GetCount(), 2);
    EXPECT_STREQ(bodies->GetAt(0)->GetString(), ".0.0");
    EXPECT_EQ(Paths(Call(mixed, "GetAllAttachmentParts")->GetObject()), (std::vector<std::string>{".1", ".2"}))
        << "bodies left out, the inline image kept";
    // A first argument of 1 also drops the inline image .2. A second argument of 0, as in the next
    // check, brings back the two bodies, so that all four leaves are listed.
    EXPECT_EQ(Paths(Call(mixed, "GetAllAttachmentParts", {Int(1)})->GetObject()), std::vector<std::string>{".1"});
    EXPECT_EQ(Paths(Call(mixed, "GetAllAttachmentParts", {Int(0), Int(0)})->GetObject()),
              (std::vector<std::string>{".0.0", ".0.1", ".1", ".2"}));
    AllParts firstTwo;
    firstTwo.stopAfter = 2;
    // The functor ends the walk at its second part, and WalkParts passes that on as false.
    EXPECT_FALSE(mixed->WalkParts(firstTwo, false, false));
    EXPECT_EQ(firstTwo.paths.size(), 2u);

    HMail* htmlOnly = MailFromFile("htmlonly");
    // Data has text here although DataPath is absent, so a caller must not take a missing path to
    // mean a missing body.
    EXPECT_EQ(Text(htmlOnly, "Data"), "Hello\nWorld & all");
    EXPECT_TRUE(htmlOnly->HTarget::GetProperty("DataPath")->IsEmpty());
    EXPECT_EQ(htmlOnly->HTarget::GetProperty("DataPath")->GetTag(), 0) << "DataPath stays absent";
}

// "Contents" streams the transfer-decoded body of the kind asked for (the
// mail's own kind without argument), as the body lookup finds it, to
// standard output.
TEST_F(HMailTest, ContentsWritesTheDecodedBytes)
{
    Reference();
    // The cases also fix the final line break: the text part inside "nested" keeps its CRLF, while
    // the single-part plain mail loses the one that ends the message. A kind the mail does not
    // have writes nothing.
    const struct {
        const char* file;  // a composed mail, or null for raw
        std::string raw;
        const char* kind;  // null: no argument
        std::string bytes;
    } cases[] = {
        {"nested", "", "text/plain", "outer text\r\n"},
        {"related", "", "application/pdf", ""},
        {nullptr, kPlainMail, nullptr, "line one\r\nline two"},
        {nullptr, "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n", nullptr,
         std::string("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const auto& c : cases) {
        HMail* mail = c.file ? MailFromFile(c.file) : Mail(c.raw);
        const std::string out = scratch / "contents";
        // Text still waiting in the stdio buffer would otherwise be written after the switch and
        // end up in the captured file.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int file = open(out.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        // This check stands before the first dup2, so a failure leaves standard output pointing
        // where it was.
        ASSERT_GE(file, 0);
        dup2(file, STDOUT_FILENO);
        const HValue* answer = c.kind ? Call(mail, "Contents", {Str(c.kind)}) : Call(mail, "Contents");
        // Standard output is restored before any check can print. Only bytes that have reached the
        // descriptor when Contents returns are captured, as nothing is flushed here.
        dup2(saved, STDOUT_FILENO);
        close(file);
        close(saved);
        EXPECT_TRUE(answer->IsEmpty());
        EXPECT_EQ(ScratchDirectory::Read(out), c.bytes) << (c.file ? c.file : "raw") << " " << (c.kind ? c.kind : "");
    }
}

TEST_F(HMailTest, PartPaths)
{
    Reference();
    HMail* nested = MailFromFile("nested");
    // Empty steps between dots are skipped, so "..1" reaches .1 and ".1..2" reaches .1.2. No part
    // is found for a step that is not a number, an index past the last child (.3, .1.9), a child
    // that .0 does not have, or a lone dot.
    const struct {
        const char* path;
        const char* reached;  // its MultipartPath; null: no part
    } cases[] = {
        {".1.0", ".1.0"}, {"..1", ".1"}, {".1..2", ".1.2"}, {".2", ".2"}, {".3", nullptr},
        {".a", nullptr},  {".", nullptr}, {".1.9", nullptr}, {".0.0", nullptr},
    };
    for (const auto& c : cases) {
        const HValue* answer = Call(nested, "GetPartFromPath", {Str(c.path)});
        if (!c.reached) {
            EXPECT_TRUE(answer->IsEmpty()) << c.path;
            continue;
        }
        ASSERT_NE(answer->GetObject(), nullptr) << c.path;
        EXPECT_EQ(Text(answer->GetObject(), "MultipartPath"), c.reached) << c.path;
    }
    // An empty path and a missing argument both mean the mail itself, unlike the lone dot above.
    EXPECT_EQ(Call(nested, "GetPartFromPath", {Str("")})->GetObject(), nested);
    EXPECT_EQ(Call(nested, "GetPartFromPath")->GetObject(), nested);
}

TEST_F(HMailTest, ScriptPropertiesOfTheStoredFields)
{
    HMail* mail = Mail();
    // The size is rounded up to whole kilobytes and is at least 1: 1024 bytes give 1, 1025 give 2,
    // and 0 still gives 1.
    const struct {
        int32_t size;
        int32_t kb;
    } sizes[] = {{0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {2048, 2}, {2049, 3}};
    for (const auto& s : sizes) {
        mail->SetProperty("Size", s.size);
        EXPECT_EQ(mail->GetProperty("SizeKB")->GetInt(), s.kb) << s.size;
    }
    // A missing Size is not the same as a Size of 0: it gives an empty value, not 1.
    mail->RemoveProperty("Size");
    EXPECT_TRUE(mail->GetProperty("SizeKB")->IsEmpty());

    // A prefix is recognised in upper or lower case, but only with the space after its colon. "RE:
    // Hello" therefore stays as it is, while "re:Hello" gets a second prefix. A reply looks only
    // for its own prefix, and so does a forward.
    const struct {
        const char* subject;
        const char* reply;
        const char* forward;
    } subjects[] = {
        {"Hello", "Re: Hello", "Fwd: Hello"},
        {"Re: Hello", "Re: Hello", "Fwd: Re: Hello"},
        {"RE: Hello", "RE: Hello", "Fwd: RE: Hello"},
        {"re:Hello", "Re: re:Hello", "Fwd: re:Hello"},
        {"FWD: Hello", "Re: FWD: Hello", "FWD: Hello"},
        {"", "Re: ", "Fwd: "},
    };
    for (const auto& s : subjects) {
        mail->SetProperty("Subject", s.subject);
        EXPECT_EQ(Text(mail, "ReplySubject"), s.reply) << s.subject;
        EXPECT_EQ(Text(mail, "ForwardSubject"), s.forward) << s.subject;
    }

    // Compares addresses: the answer must be the shared true value itself. A mail without a Read
    // property counts as unread, just like one with Read 0.
    EXPECT_EQ(mail->GetProperty("Unread"), &GetTrueValue());
    mail->SetProperty("Read", 0);
    EXPECT_EQ(mail->GetProperty("Unread"), &GetTrueValue());
    mail->SetProperty("Read", 1);
    EXPECT_TRUE(mail->GetProperty("Unread")->IsEmpty());
    mail->SetProperty("CT", "text/plain");
    EXPECT_EQ(mail->GetProperty("FileAttached")->GetTag(), 0) << "empty, not false";
    // The type is matched without regard to case and with parameters after it.
    mail->SetProperty("CT", "Multipart/Mixed; boundary=x");
    EXPECT_EQ(mail->GetProperty("FileAttached"), &GetTrueValue());

    mail->SetProperty("From", "\"Yamada Taro\" <taro@example.jp>");
    EXPECT_EQ(Text(mail, "FromName"), "Yamada Taro");
    EXPECT_EQ(Text(mail, "FromMail"), "taro@example.jp");
    // An address without a display name serves as the name too.
    mail->SetProperty("From", "taro@example.jp");
    EXPECT_EQ(Text(mail, "FromName"), "taro@example.jp");
    mail->SetProperty("Organization", "ACME");
    EXPECT_EQ(Text(mail, "OrgName"), "ACME");

    // Sent mails are a class of their own, so the same derived properties are checked again on
    // them.
    auto* sent = dynamic_cast<HSentMail*>(store.CreateObject("SentMail"));
    ASSERT_NE(sent, nullptr);
    sent->SetProperty("Size", 1025);
    sent->SetProperty("From", "\"Sato\" <sato@example.jp>");
    EXPECT_EQ(sent->GetProperty("SizeKB")->GetInt(), 2);
    EXPECT_EQ(Text(sent, "FromName"), "Sato");
    EXPECT_EQ(Text(sent, "FromMail"), "sato@example.jp");
    EXPECT_TRUE(sent->GetProperty("Nothing")->IsEmpty());
}

TEST_F(HMailTest, SchemeUpgradeRunsOnceAndReloadForcesOnlyAnotherCharset)
{
    HMail* mail = Mail(kPlainMail);
    // Setting the version before the first read marks the mail as parsed, so the stored body wins
    // even though a raw message with another text is on disk.
    mail->SetProperty("MailSchemeVer", 3);
    mail->SetProperty("Data", "stored body");
    EXPECT_EQ(Text(mail, "Data"), "stored body") << "version 3 is not parsed again";

    Call(mail, "Reload");
    EXPECT_EQ(Text(mail, "Data"), "stored body");
    mail->SetProperty("CharSet", "us-ascii");
    Call(mail, "Reload", {Str("us-ascii")});
    EXPECT_EQ(Text(mail, "Data"), "stored body") << "the stored charset does not force";
    // A charset other than the stored one makes the mail parse its raw message again. This
    // replaces Data and also fills header fields such as ToRaw.
    Call(mail, "Reload", {Str("iso-8859-1")});
    EXPECT_EQ(Text(mail, "Data"), "line one\r\nline two");
    EXPECT_EQ(Text(mail, "ToRaw"), "hanako@example.com");
    mail->SetProperty("Data", "stored again");
    Call(mail, "Reload", {Str("-")});
    EXPECT_EQ(Text(mail, "Data"), "line one\r\nline two") << "\"-\" forces automatic detection";
    EXPECT_EQ(Text(mail, "DataPath"), "");
    // A reply puts "> " before each line and keeps the CRLF between them; a forward takes the body
    // unchanged.
    EXPECT_EQ(Text(mail, "ReplyContents"), "> line one\r\n> line two");
    EXPECT_EQ(Text(mail, "ForwardContents"), "line one\r\nline two");
}

TEST_F(HMailTest, WithoutRawMessageTheStoredPropertiesStay)
{
    // The first mail has no Prefix and Key, the second has both but no file behind them. The two
    // must behave alike.
    for (HMail* mail : {Mail("", false), Mail("")}) {
        mail->SetProperty("Data", "kept");
        // Even a forced upgrade answers 0 here and changes nothing. The version checked below
        // stays absent, so the mail is not marked as parsed.
        EXPECT_EQ(mail->UpgradeScheme(true, ""), 0);
        EXPECT_EQ(Text(mail, "Data"), "kept");
        EXPECT_EQ(Text(mail, "Type"), "unknown");
        EXPECT_EQ(InterfaceOf<HCollection>(mail->GetObject("Parts"))->GetCount(), 0);
        EXPECT_EQ(mail->HTarget::GetProperty("MailSchemeVer")->GetTag(), 0);
        EXPECT_EQ(Call(mail, "GetAllAttachmentParts")->GetObject() != nullptr, true);
    }
}

TEST_F(HMailTest, RawMessageNamedByAPageIsReadOnlyForItsOwner)
{
    HMail* mail = Mail(kPlainMail, false);
    system.ActAs(kSecondUser);
    Set(mail, "Prefix", "Personal");
    Set(mail, "Key", "7");
    EXPECT_EQ(Text(mail, "Type"), "unknown") << "user 8 does not read user 7's mail file";

    HMail* owned = Mail(kPlainMail, false);
    Set(owned, "Prefix", "Personal");
    // As a plain file path this key leads back to the very folder that holds the message. The file
    // is there, so "unknown" can only come from the key being refused.
    Set(owned, "Key", "../Personal/7");
    // The owner does the reading, so this time a wrong user cannot be the reason for the result.
    system.ActAs(kOwner);
    EXPECT_EQ(Text(owned, "Type"), "unknown") << "no path outside the named folder";

    HMail* batch = Mail(kPlainMail, false);
    system.ActAs(0);
    // No Prefix or Key is set and no user is logged in; the folder comes from the owner passed as
    // "7". The 18 is the body length of kPlainMail without its last line break.
    EXPECT_EQ(batch->GetContentLength("7", "text/plain"), 18u) << "the mail logic names the owner itself";
}

TEST_F(HMailTest, ReplyToAllLeavesOutTheOwnAddress)
{
    HMail* mail = Mail();
    // Covers an encoded name, a folded line and, in CcRaw, a comma inside quotes that must not
    // split the address. The result is decoded and joined with ", ".
    mail->SetProperty("ToRaw", "=?UTF-8?B?5bGx55Sw?= <yamada@example.jp>,\r\n\t me@example.jp");
    mail->SetProperty("CcRaw", "\"Sales, Tokyo\" <sales@example.jp>, plain@example.jp");
    EXPECT_EQ(Text(mail, "ReplyCc"),
              "\"山田\" <yamada@example.jp>, me@example.jp, \"Sales, Tokyo\" <sales@example.jp>, plain@example.jp")
        << "unbound, nothing is left out";
    // The lookup knows an address for account 3 only, so the mail must name that account before
    // anything is left out.
    HMail::SetOwnAddressLookup([](uint32_t account) { return HBasicString<>(account == 3 ? "me@example.jp" : ""); });
    mail->SetProperty("MailAccountID", 3u);
    EXPECT_EQ(Text(mail, "ReplyCc"), "\"山田\" <yamada@example.jp>, \"Sales, Tokyo\" <sales@example.jp>, plain@example.jp");
    system.ActAs(0);
    EXPECT_NE(Text(mail, "ReplyCc").find("me@example.jp"), std::string::npos) << "no login: no own address";

    // Without ToRaw and CcRaw, the reply falls back on To and Cc.
    HMail* decoded = Mail();
    decoded->SetProperty("To", "Hanako <hanako@example.com>");
    decoded->SetProperty("Cc", "x@example.jp");
    EXPECT_EQ(Text(decoded, "ReplyCc"), "Hanako <hanako@example.com>, x@example.jp") << "decoded forms as they are";

    // The raw message does have a From header, but ReplyTo uses the stored properties: first
    // ReplyTo, then From, else an empty text.
    HMail* replyTo = Mail(kPlainMail);
    EXPECT_EQ(Text(replyTo, "ReplyTo"), "") << "no Reply-To, no From stored";
    replyTo->SetProperty("From", "taro@example.jp");
    EXPECT_EQ(Text(replyTo, "ReplyTo"), "taro@example.jp");
    replyTo->SetProperty("ReplyTo", "desk@example.jp");
    EXPECT_EQ(Text(replyTo, "ReplyTo"), "desk@example.jp");
}

TEST_F(HMailTest, OffsetItemOfTheMailIndex)
{
    auto* owner = static_cast<HTarget*>(store.GetRoot());
    ASSERT_TRUE(owner->AddRelation("Index", store.CreateObject("MailDWordRelation"), "Owner", RELATION_MAP));
    auto* index = dynamic_cast<HMailDWordRelation*>(owner->GetRelation("Index", RELATION_MAP, nullptr));
    ASSERT_NE(index, nullptr);
    std::vector<uint32_t> ids;
    // The keys go in unsorted, so that neither the order of insertion nor rising keys could pass
    // for the expected order.
    for (uint32_t key : {30u, 10u, 20u}) {
        HMail* mail = Mail();
        ids.push_back(mail->GetID());
        ASSERT_TRUE(index->Add(HValue().SetInt(static_cast<int32_t>(key)), mail));
    }
    HObject* view = index->GetRowSet();
    // The index lists the highest key first, as its page view does.
    std::vector<int32_t> listed;
    // Ten rows are more than the three entries, so a single page holds the whole index.
    view->SetProperty("Rows", HValue().SetInt(10));
    HIterator* page = InterfaceOf<HCollection>(view)->GetIterator();
    while (page->HasNext())
        listed.push_back(static_cast<int32_t>(page->GetNext()->GetID()));
    // Keys 30, 20 and 10 belong to the first, third and second mail added, hence ids 0, 2, 1.
    const std::vector<int32_t> byKey{static_cast<int32_t>(ids[0]), static_cast<int32_t>(ids[2]),
                                     static_cast<int32_t>(ids[1])};
    EXPECT_EQ(listed, byKey);
    for (int32_t offset = 0; offset < 3; ++offset)
        EXPECT_EQ(Call(view, "GetOffsetItem", {Int(offset)})->GetInt(), byKey[static_cast<size_t>(offset)]) << offset;
    // The second argument names a script parameter that receives the key of the entry found:
    // offset 1 is the mail with key 20.
    EXPECT_EQ(Call(view, "GetOffsetItem", {Int(1), Str("Key")})->GetInt(), byKey[1]);
    ASSERT_NE(host.parameters.Find("Key"), nullptr);
    EXPECT_EQ(host.parameters.Find("Key")->GetValue().GetInt(), 20);
    EXPECT_EQ(Call(view, "GetOffsetItem", {Int(3), Str("Key")})->GetInt(), 0);
    EXPECT_TRUE(host.parameters.Find("Key")->GetValue().IsEmpty()) << "beyond the end: the parameter is emptied";
    // A missing or negative offset gives an empty value, as does an unknown method name.
    EXPECT_TRUE(Call(view, "GetOffsetItem")->IsEmpty());
    EXPECT_TRUE(Call(view, "GetOffsetItem", {Int(-1)})->IsEmpty());
    EXPECT_TRUE(Call(view, "Other", {Int(0)})->IsEmpty());
}
