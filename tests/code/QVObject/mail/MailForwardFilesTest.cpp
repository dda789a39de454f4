// Forwarding received mail in a real SQLite store with raw messages that
// Python's email package composed: the draft files of the attachments hold
// the bytes Python decodes, under Python's file names; the quoted header
// block, its local date against zoneinfo in several zones, and its HTML
// form; the draft-file slots; file data into slots and file lists; Base64
// uploads against Python's strict decoder; and who may do what.
#include "QVObject/mail/MailForwardFiles.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HexText.h"
#include "MailFolderFixture.h"
#include "PythonReference.h"
#include "ScopedTimeZone.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HSentMail.h"
#include "QVObject/mail/MailDrafts.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/process/HException.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

// Binary mode keeps CR LF and null bytes as they are. A file that cannot be opened gives an empty
// string, so a missing file shows up as a mismatch in the comparison that follows.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives a std::string, so that EXPECT_EQ compares the characters and not pointers.
std::string Text(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetString();
}

// picojson returns the error text, so empty means success. EXPECT is used because an ASSERT needs
// a function that returns void; on a parse error the test is marked failed and goes on.
picojson::value Json(const std::string& text)
{
    picojson::value value;
    EXPECT_TRUE(picojson::parse(value, text).empty()) << text;
    return value;
}

// An uploaded file that the test's upload list owns, moved by hand where
// the request would run its queued save.
class TestUpload : public HUploadedFile {
public:
    TestUpload(std::string type, std::string path, std::string name)
        : contentType(std::move(type)), path(std::move(path)), name(std::move(name))
    {
    }
    const char* GetPartName() const override { return "File"; }
    const char* GetFileName() const override { return name.c_str(); }
    // Asks the file system each time instead of remembering a size. After a move the path is
    // empty, so the answer becomes -1.
    int32_t GetSize() const override
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int32_t>(info.st_size) : -1;
    }
    // Reads the whole file and cuts it; a file shorter than count gives all of its bytes.
    std::string ReadFirstBytes(size_t count) const override { return ReadFile(path).substr(0, count); }
    const char* GetTemporaryPath() const override { return path.c_str(); }
    // Gives 1 for a move and 0 for a failure. Clearing the path marks the temporary file as gone,
    // so a second move fails. The target's folder must already exist, as rename makes none.
    int MoveTo(const char* target) override
    {
        if (path.empty() || std::rename(path.c_str(), target) != 0)
            return 0;
        path.clear();
        return 1;
    }

    // Public, so that a test can compare what the code under test passed to AddFile.
    std::string contentType, path, name;
};

class TestUploadList : public HMailUploadList {
public:
    explicit TestUploadList(std::string folder) : folder(std::move(folder)) {}
    // Only names the folder and does not make it, which lets the tests see whether the code under
    // test does so.
    const char* GetTemporaryFolder() override { return folder.c_str(); }
    // The list keeps ownership. It stores pointers to the uploads, so an address handed out stays
    // valid while the vector grows.
    HUploadedFile* AddFile(const char* contentType, const char* path, const char* fileName) override
    {
        items.push_back(std::make_unique<TestUpload>(contentType, path, fileName));
        return items.back().get();
    }

    std::string folder;
    std::vector<std::unique_ptr<TestUpload>> items;
};

class MailForwardFilesTest : public MailFolderTest {
protected:
    // Makes the folder of the owner alone. A folder for any other user is therefore a sign that a
    // call made one.
    MailForwardFilesTest() { std::filesystem::create_directories(UserFolder(kOwner)); }

    std::string UserFolder(uint32_t user) const { return system.files + "/Personal/" + std::to_string(user); }
    // A file is named by the id alone, e.g. "<files>/Personal/<user>/<id>". Raw messages and draft
    // files lie side by side in that folder.
    std::string FileOf(uint32_t id, uint32_t user = kOwner) const
    {
        return UserFolder(user) + "/" + std::to_string(id);
    }
    // A received mail of the acting user with its raw message in place.
    HMail* AddReceivedMail(const std::string& raw, const char* type = "Mail")
    {
        // Counts up before use, so each mail of a test has a time of its own; the first gets
        // 1600000001.
        const int32_t ctime = ++m_ctime;
        auto* mail =
            dynamic_cast<HMail*>(CreateMailElement(GetMailElementMap(), type, ctime, ctime, HMail::kClassName, false));
        // The unnamed stream closes at the end of this statement, so the message is on disk before
        // the mail is returned. It goes into the acting user's folder, which has to exist already.
        std::ofstream(FileOf(mail->GetID(), system.userID), std::ios::binary) << raw;
        return mail;
    }
    HMail* AddComposedMail(const std::string& name)
    {
        // Needs Composed() to have run in the same test: without the .eml file, ReadFile gives an
        // empty message.
        return AddReceivedMail(ReadFile(scratch / ("mails/" + name + ".eml")));
    }
    picojson::object Composed()
    {
        // The folder is passed to the script as the place for its .eml files. The script's output
        // describes the same mails, by name, as lists of their leaf parts.
        std::filesystem::create_directories(scratch / "mails");
        return Json(RunPythonReference("compose_forward_mails.py", scratch / "mails")).get<picojson::object>();
    }
    // Sends one JSON request to the Python script. The answer has an array under the key of the
    // request, with one entry per item and in the same order.
    static picojson::object Reference(const std::string& request)
    {
        return Json(RunPythonReference("forward_reference.py", request)).get<picojson::object>();
    }
    // The acting user's draft files; null before the first.
    HCollection* DraftFiles()
    {
        // Looks without creating, so a test can tell that no draft exists yet.
        HObject* draft = GetGeneralSystem()->GetObject("Personal")->GetObject("Draft");
        return draft ? InterfaceOf<HCollection>(draft->GetObject("Files")) : nullptr;
    }
    // Only for use once a draft file exists, because the list is not checked for null.
    HObject* DraftFile(uint32_t id) { return DraftFiles()->GetByID(id); }
    // An object that is no vector gives an empty result as well, since the loop tests the pointer
    // first. A test that expects an empty list therefore checks separately that the list is not
    // null.
    static std::vector<uint32_t> Ids(HObject* list)
    {
        std::vector<uint32_t> ids;
        HVector* vector = InterfaceOf<HVector>(list);
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            ids.push_back(vector->GetAt(i)->GetDWord());
        return ids;
    }
    // A draft file entry appended as an earlier request left it.
    HObject* DraftEntry(const char* fileName, int32_t stamp)
    {
        HObject* personal = GetGeneralSystem()->GetObject("Personal");
        // Unlike DraftFiles(), this makes the draft and its list when they are missing.
        HObject* files = GetChildObject(GetChildObject(personal, "Draft", IFACE_TARGET, "Object"), "Files",
                                        IFACE_COLLECTION, "List");
        HPersist* entry = store.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(files)->AddTail(entry), 1);
        entry->SetProperty("FileName", HValue().SetString(fileName));
        entry->SetProperty("TimeStamp", HValue().SetTimeStamp(stamp));
        // A size on paper only: no file is written for this entry.
        entry->SetProperty("Size", HValue().SetInt(10));
        return entry;
    }

private:
    int32_t m_ctime = 1600000000;
};

// Has no Date and no Cc header, so what the quote shows for them comes from the properties a test
// sets, or from the time stamp.
const char kPlainMail[] =
    "From: Taro <taro@example.jp>\r\nTo: hanako@example.com\r\nSubject: hello\r\n"
    "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\nline one\r\nline two\r\n";

}  // namespace

// ---- forwarded attachments

TEST_F(MailForwardFilesTest, DraftFilesHoldTheBytesAndNamesPythonDecodes)
{
    const picojson::object composed = Composed();
    struct Case {
        const char* mail;
        bool skipInline;
    };
    // "attachments" runs twice, each time as a new mail with the same raw message, so the two
    // rounds differ only in whether inline parts count.
    for (const Case& c : {Case{"attachments", true}, Case{"attachments", false}, Case{"nested", true}}) {
        SCOPED_TRACE(std::string(c.mail) + (c.skipInline ? " without inline parts" : " with inline parts"));
        // Python's leaves with a file name and a body are the attachments.
        std::vector<const picojson::object*> expected;
        // The order of Python's leaves is also the order expected of the ids, since both lists are
        // compared by index.
        for (const picojson::value& leaf : composed.at(c.mail).get<picojson::array>()) {
            const picojson::object& part = leaf.get<picojson::object>();
            // A leaf without a disposition is no string in the JSON, so the type has to be tested
            // before the value is read.
            const bool isInline = part.at("disposition").is<std::string>() &&
                                  part.at("disposition").get<std::string>() == "inline";
            if (part.at("filename").is<std::string>() && !part.at("hex").get<std::string>().empty() &&
                !(isInline && c.skipInline))
                expected.push_back(&part);
        }
        // Without this, a mail that yields no attachments would pass with nothing compared.
        ASSERT_FALSE(expected.empty());

        HMail* mail = AddComposedMail(c.mail);
        HObject* list = GetMailForwardFiles(mail->GetID(), c.skipInline);
        ASSERT_NE(list, nullptr);
        // The result is the list stored under the personal mail object itself, not a separate one,
        // so a later call changes what an earlier caller holds.
        EXPECT_EQ(list, GetPersonalMailObject()->GetObject("ForwardFileIDs"));
        EXPECT_STREQ(InterfaceOf<HPersist>(list)->ClassName(), "Items");
        const std::vector<uint32_t> ids = Ids(list);
        ASSERT_EQ(ids.size(), expected.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const picojson::object& part = *expected[i];
            SCOPED_TRACE(part.at("filename").get<std::string>());
            HObject* entry = DraftFile(ids[i]);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(Text(entry, "FileName"), part.at("filename").get<std::string>());
            EXPECT_EQ(ToHex(ReadFile(FileOf(ids[i]))), part.at("hex").get<std::string>());
            // Two hex digits stand for one byte: a Size of 5 has to match 10 digits.
            EXPECT_EQ(entry->GetProperty("Size")->GetInt() * 2,
                      static_cast<int32_t>(part.at("hex").get<std::string>().size()));
            EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), system.now);
            // Only photo.jpg is expected to carry an orientation, 6; the other files have to read
            // as 0.
            const bool photo = part.at("filename").get<std::string>() == "photo.jpg";
            EXPECT_EQ(entry->GetProperty("ExifOrientation")->GetInt(), photo ? 6 : 0);
        }
        // Every draft file is a distinct slot.
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_NE(ids[i], ids[i - 1]);
    }
}

TEST_F(MailForwardFilesTest, AMailWithoutAttachmentsEmptiesTheList)
{
    Composed();
    // Fills the list first; otherwise an empty one after the next call would not show that old ids
    // are removed.
    ASSERT_FALSE(Ids(GetMailForwardFiles(AddComposedMail("attachments")->GetID(), true)).empty());
    HObject* list = GetMailForwardFiles(AddComposedMail("plain")->GetID(), true);
    // An empty list and null differ: a mail without attachments gives an empty list, one that
    // cannot be forwarded gives null.
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Ids(list).empty());
}

TEST_F(MailForwardFilesTest, OnlyAReceivedStoredMailOfTheUsersMapGivesAList)
{
    Composed();
    const std::string raw = ReadFile(scratch / "mails/attachments.eml");
    HTimeStampMap* map = GetMailElementMap();
    // All rows but the last are in the user's own map, so they are refused for their type or class
    // and not because the lookup fails. The note even has a raw message with attachments and the
    // class HMail; its type alone rules it out.
    const struct {
        const char* what;
        uint32_t id;
    } cases[] = {
        {"sent mail", CreateMailElement(map, "SentMail", 1600000100, 1600000100, HSentMail::kClassName, false)->GetID()},
        {"draft", CreateMailElement(map, "Draft", 1600000101, 1600000101, HMail::kClassName, false)->GetID()},
        {"received mail that is no stored Mail",
         CreateMailElement(map, "Mail", 1600000102, 1600000102, nullptr, false)->GetID()},
        {"note", AddReceivedMail(raw, "Note")->GetID()},
        {"unknown id", 4711},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetMailForwardFiles(c.id, true), nullptr);
    }
    // A refused call does not even make the list.
    EXPECT_EQ(GetPersonalMailObject()->GetObject("ForwardFileIDs"), nullptr);
    // The note is the only row made through AddReceivedMail, hence the single file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserFolder(kOwner)), {}), 1) << "only the raw message";
}

TEST_F(MailForwardFilesTest, AnotherUsersMailGivesNothingAndWritesNothing)
{
    Composed();
    const uint32_t ownersMail = AddComposedMail("attachments")->GetID();
    // The administrator gets no more than any other user here: null, no folder and no list.
    for (uint32_t actor : {kSecondUser, kAdministrator}) {
        SCOPED_TRACE(actor);
        system.ActAs(actor);
        EXPECT_EQ(GetMailForwardFiles(ownersMail, true), nullptr);
        EXPECT_FALSE(std::filesystem::exists(UserFolder(actor)));
        EXPECT_EQ(GetPersonalMailObject()->GetObject("ForwardFileIDs"), nullptr);
    }
    system.ActAs(0);
    // A guest gets an exception instead of null, because there is no user whose data could be
    // searched.
    EXPECT_EQ(Outcome([&] { GetMailForwardFiles(ownersMail, true); }), 10102);
}

TEST_F(MailForwardFilesTest, APartWhoseFileCannotBeWrittenIsLeftOutAndItsSlotStaysFree)
{
    Composed();
    HMail* mail = AddComposedMail("nested");
    // The free slot the forwarding will take is a folder, so no file opens.
    const uint32_t blocked = GetDraftFileSlot()->GetID();
    // A folder at the path of the slot's file makes every attempt to open that file for writing
    // fail.
    std::filesystem::create_directories(FileOf(blocked));
    // The whole list is empty, not just one entry short: a slot that failed stays free, so the
    // next part is given the same blocked slot and fails too.
    EXPECT_TRUE(Ids(GetMailForwardFiles(mail->GetID(), true)).empty());
    EXPECT_TRUE(DraftFile(blocked)->GetProperty("FileName")->IsEmpty());
    // An empty FileName is what marks a slot as free, so the same entry is offered again.
    EXPECT_EQ(GetDraftFileSlot()->GetID(), blocked);
}

// ---- the quote

TEST_F(MailForwardFilesTest, QuoteHasTheCcLineOnlyWithACc)
{
    const struct {
        const char* cc;
        const char* block;
    } cases[] = {
        {"", "----- Original Message -----\r\nSubject: hello\r\nDate: Tue, 1 Feb 2022 10:20:30 +0900\r\n"
             "From: Taro <taro@example.jp>\r\nTo: hanako@example.com\r\n"},
        {"jiro@example.jp", "----- Original Message -----\r\nSubject: hello\r\nDate: Tue, 1 Feb 2022 10:20:30 +0900\r\n"
                            "From: Taro <taro@example.jp>\r\nTo: hanako@example.com\r\nCC: jiro@example.jp\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cc);
        HMail* mail = AddReceivedMail(kPlainMail);
        // The header block is built from the properties and not from the raw message, which has no
        // Date or Cc at all.
        mail->SetProperty("Subject", "hello");
        mail->SetProperty("Date", "Tue, 1 Feb 2022 10:20:30 +0900");
        mail->SetProperty("From", "Taro <taro@example.jp>");
        mail->SetProperty("To", "hanako@example.com");
        mail->SetProperty("Cc", c.cc);
        HBasicString<> text;
        // Starts at a value the call never gives here, so that 0 is known to have been written by
        // it.
        int32_t html = -1;
        MakeOriginalMessageQuote(mail, text, html);
        EXPECT_EQ(html, 0);
        // The quote is the header block followed directly by the mail's Data.
        EXPECT_EQ(std::string(text.GetText()), std::string(c.block) + Text(mail, "Data"));
        // Makes sure that Data holds the decoded body; otherwise the comparison above could pass
        // with two empty texts.
        EXPECT_EQ(Text(mail, "Data").rfind("line one\r\nline two", 0), 0u);
    }
}

TEST_F(MailForwardFilesTest, AMissingDateIsTheTimeStampWithTheZonesOwnOffset)
{
    // 1700000000 falls in November and 1690000000 in July, so New York needs -0500 for one and
    // -0400 for the other. Kolkata and St. John's have offsets that are not whole hours. Time 0 in
    // UTC has to come out as a date, not count as missing.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"Asia/Tokyo", 1700000000},       {"America/New_York", 1700000000}, {"America/New_York", 1690000000},
        {"Asia/Kolkata", 1700000000},     {"UTC", 0},                       {"America/St_Johns", 1690000000},
    };
    std::string request = "{\"dates\": [";
    for (size_t i = 0; i < cases.size(); ++i)
        request += (i == 0 ? "[\"" : ", [\"") + cases[i].first + "\", " + std::to_string(cases[i].second) + "]";
    const picojson::array dates = Reference(request + "]}").at("dates").get<picojson::array>();
    ASSERT_EQ(dates.size(), cases.size());

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        // Must be in place before the quote is made, since the date is written in the local zone
        // of that moment.
        ScopedTimeZone zone(cases[i].first.c_str());
        HMail* mail = AddReceivedMail(kPlainMail);
        // Neither the raw message nor a property supplies a date, so the time stamp is all the
        // quote can use.
        mail->SetProperty("TimeStamp", HValue().SetTimeStamp(cases[i].second));
        HBasicString<> text;
        int32_t html = 0;
        MakeOriginalMessageQuote(mail, text, html);
        const std::string quote = text.GetText();
        // Searches for the whole line from break to break, so a date with extra or missing
        // characters at its end does not match.
        EXPECT_NE(quote.find("\r\nDate: " + dates[i].get<std::string>() + "\r\n"), std::string::npos) << quote;
    }
}

TEST_F(MailForwardFilesTest, HtmlTheSanitizerAcceptsIsQuotedAsHtmlElsePlainText)
{
    // Ends where the HTML part's body begins. Each case adds its own HTML and the closing
    // boundary, so the plain text stays available as the alternative.
    const std::string header =
        "From: Taro <taro@example.jp>\r\nTo: a&b <ab@example.com>\r\nSubject: <hello>\r\n"
        "Date: Tue, 1 Feb 2022 10:20:30 +0900\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nplain text\r\n--b\r\n"
        "Content-Type: text/html; charset=us-ascii\r\n\r\n";
    // The first HTML is accepted, so the header values are escaped, e.g. "a&b" becomes "a&amp;b",
    // and each header line ends in a break tag. The second stops inside a tag and is refused: the
    // plain part is quoted and the header values stay as they are.
    const struct {
        const char* html;
        int32_t asHtml;
        const char* quote;
    } cases[] = {
        {"<p>Hi <img src=\"http://example.com/a.png\"><script>x()</script></p>", 1,
         "----- Original Message -----<br>\r\nSubject: &lt;hello&gt;<br>\r\n"
         "Date: Tue, 1 Feb 2022 10:20:30 +0900<br>\r\nFrom: Taro &lt;taro@example.jp&gt;<br>\r\n"
         "To: a&amp;b &lt;ab@example.com&gt;<br>\r\n"},
        {"<p a=", 0,
         "----- Original Message -----\r\nSubject: <hello>\r\nDate: Tue, 1 Feb 2022 10:20:30 +0900\r\n"
         "From: Taro <taro@example.jp>\r\nTo: a&b <ab@example.com>\r\nplain text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        HMail* mail = AddReceivedMail(header + c.html + "\r\n--b--\r\n");
        mail->SetProperty("From", "Taro <taro@example.jp>");
        mail->SetProperty("To", "a&b <ab@example.com>");
        mail->SetProperty("Subject", "<hello>");
        mail->SetProperty("Date", "Tue, 1 Feb 2022 10:20:30 +0900");
        HBasicString<> text;
        int32_t html = -1;
        MakeOriginalMessageQuote(mail, text, html);
        EXPECT_EQ(html, c.asHtml);
        const std::string quote = text.GetText();
        // Compares only the start, because the rest of the HTML form depends on how the sanitizer
        // writes its output.
        ASSERT_EQ(quote.rfind(c.quote, 0), 0u) << quote;
        if (c.asHtml) {
            // The image source outside the message is kept; the script is not.
            EXPECT_NE(quote.find("http://example.com/a.png"), std::string::npos) << quote;
            EXPECT_EQ(quote.find("script"), std::string::npos) << quote;
        }
    }
}

// ---- draft-file slots

TEST_F(MailForwardFilesTest, ASlotIsTheFirstFreeEntryElseTheFirstStaleOneElseANewOne)
{
    const int32_t day = 86400;
    // The order in the list is recent, old1, boundary, old2. An entry is stale when it is more
    // than a day old: old1 by one second and old2 by 100, while boundary is exactly at the limit.
    HObject* recent = DraftEntry("recent", system.now - 10);
    HObject* old1 = DraftEntry("old1", system.now - day - 1);
    HObject* boundary = DraftEntry("boundary", system.now - day);
    HObject* old2 = DraftEntry("old2", system.now - day - 100);
    // DraftEntry sets no orientation, so it is added here to show that clearing a slot removes it
    // too.
    old1->SetProperty("ExifOrientation", HValue().SetInt(6));

    // The stale entry keeps its id (and so its file's place) but no values.
    HObject* slot = GetDraftFileSlot();
    // The first stale entry in list order wins, although old2 is older.
    EXPECT_EQ(slot, old1);
    for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
        EXPECT_TRUE(slot->GetProperty(name)->IsEmpty()) << name;
    // Still free: the same entry again.
    EXPECT_EQ(GetDraftFileSlot(), old1);
    // A slot is taken by giving it a file name and a current time stamp. The name alone would
    // leave it stale, and so open to the next call.
    old1->SetProperty("FileName", "taken");
    old1->SetProperty("TimeStamp", HValue().SetTimeStamp(system.now));
    EXPECT_EQ(GetDraftFileSlot(), old2) << "exactly one day old is not stale yet";
    old2->SetProperty("FileName", "taken");
    old2->SetProperty("TimeStamp", HValue().SetTimeStamp(system.now));
    // A file name without a time stamp is stale too.
    boundary->RemoveProperty("TimeStamp");
    EXPECT_EQ(GetDraftFileSlot(), boundary);
    boundary->SetProperty("FileName", "taken");
    boundary->SetProperty("TimeStamp", HValue().SetTimeStamp(system.now));

    EXPECT_EQ(Text(recent, "FileName"), "recent");
    // All four entries are now taken and recent, so the next request has to append one.
    const int32_t before = DraftFiles()->GetCount();
    HObject* fresh = GetDraftFileSlot();
    EXPECT_EQ(DraftFiles()->GetCount(), before + 1);
    // A new slot already has its id, which the caller needs for the name of the file.
    EXPECT_NE(fresh->GetID(), 0u);
    EXPECT_STREQ(InterfaceOf<HPersist>(fresh)->ClassName(), "Object");
}

// ---- file data

TEST_F(MailForwardFilesTest, DataBecomesADraftFileInTheUsersFolder)
{
    // The call has to make the user's folder itself.
    std::filesystem::remove_all(UserFolder(kOwner));
    // The length is given because the text contains a null byte: 15 letters, CR LF, the null and
    // FF make 19. Without it the string would end after 17.
    const std::string bytes("BEGIN:VCALENDAR\r\n\0\xff", 19);
    // User 0 stands for the acting user, so the file lands in the owner's folder just as it does
    // with kOwner below.
    const uint32_t id = AddDraftFileFromData(0, bytes.data(), static_cast<int64_t>(bytes.size()), "schedule.vcs");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ReadFile(FileOf(id)), bytes);
    HObject* entry = DraftFile(id);
    EXPECT_EQ(Text(entry, "FileName"), "schedule.vcs");
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 19);
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), system.now);
    const uint32_t second = AddDraftFileFromData(kOwner, bytes.data(), 2, "b.txt");
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, id);
    EXPECT_EQ(ReadFile(FileOf(second)), "BE");

    // A length of 0 or less, or null data, gives id 0, and the unchanged count shows that no entry
    // was added for it.
    for (int64_t length : {0, -1}) {
        const int32_t count = DraftFiles()->GetCount();
        EXPECT_EQ(AddDraftFileFromData(kOwner, bytes.data(), length, "none"), 0u);
        EXPECT_EQ(AddDraftFileFromData(kOwner, nullptr, 5, "none"), 0u);
        EXPECT_EQ(DraftFiles()->GetCount(), count);
    }
}

// A schedule event sent by mail goes along as the draft file "schedule.vcs".
TEST_F(MailForwardFilesTest, AScheduleTextBecomesTheDraftFileScheduleVcs)
{
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n";
    const uint32_t id = AddScheduleFile(text, kOwner);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ReadFile(FileOf(id)), text);
    EXPECT_EQ(Text(DraftFile(id), "FileName"), "schedule.vcs");
    // An empty text gives id 0 and no file, like empty data.
    EXPECT_EQ(AddScheduleFile("", kOwner), 0u);
    const int32_t count = DraftFiles()->GetCount();
    // The owner is acting here, so naming another user is refused; the unchanged count shows that
    // no slot was added first.
    EXPECT_EQ(Outcome([&] { AddScheduleFile(text, kSecondUser); }), 10103);
    EXPECT_EQ(DraftFiles()->GetCount(), count);
}

TEST_F(MailForwardFilesTest, DataThatCannotBeWrittenGivesNoDraftFileAndLeavesTheSlotFree)
{
    // The user's folder is a file: no folder, no draft file.
    std::filesystem::remove_all(UserFolder(kOwner));
    std::ofstream(UserFolder(kOwner)) << "in the way";
    EXPECT_EQ(AddDraftFileFromData(kOwner, "abc", 3, "a.txt"), 0u);
    HObject* slot = GetDraftFileSlot();
    EXPECT_TRUE(slot->GetProperty("FileName")->IsEmpty());
    // One entry in all: whatever slot the failed call used is the one handed out again, so
    // failures do not make the list grow.
    EXPECT_EQ(DraftFiles()->GetCount(), 1);
}

TEST_F(MailForwardFilesTest, DataBecomesAnEntryOfAStoredMailsFileList)
{
    HObject* sent = CreateMailElement(GetMailElementMap(), "SentMail", 1600000000, 1600000000,
                                      HSentMail::kClassName, false);
    HObject* files = GetChildObject(sent, "Files", IFACE_COLLECTION, "List");
    // As for draft files, the folder is missing at first and the call has to make it.
    std::filesystem::remove_all(UserFolder(kOwner));
    ASSERT_TRUE(AddFileEntryFromData(kOwner, files, "hello", 5, "hello.txt"));
    HObject* entry = InterfaceOf<HCollection>(files)->GetHead();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "FileName"), "hello.txt");
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 5);
    EXPECT_EQ(entry->GetProperty("TimeStamp")->GetTimeStamp(), system.now);
    // The entry's own id names the file, by the same rule as for a draft file.
    EXPECT_EQ(ReadFile(FileOf(entry->GetID())), "hello");

    // An object that is no list, a null list and empty data each give false, and none of them adds
    // an entry.
    EXPECT_FALSE(AddFileEntryFromData(kOwner, sent, "hello", 5, "not a list"));
    EXPECT_FALSE(AddFileEntryFromData(kOwner, nullptr, "hello", 5, "no list"));
    EXPECT_FALSE(AddFileEntryFromData(kOwner, files, "hello", 0, "empty"));
    EXPECT_EQ(InterfaceOf<HCollection>(files)->GetCount(), 1);
}

TEST_F(MailForwardFilesTest, FilesGoOnlyIntoTheActorsOwnArea)
{
    // Made while the owner still acts, because the loop below passes the owner's list to calls by
    // other users.
    HObject* files = GetChildObject(GetPersonalMailObject(), "Files", IFACE_COLLECTION, "List");
    TestUploadList uploads(scratch / "tmp");
    for (uint32_t actor : {0u, kSecondUser, kAdministrator}) {
        SCOPED_TRACE(actor);
        system.ActAs(actor);
        // 10102 is for a guest, 10103 for a signed-in user who names someone else's area. The
        // administrator is no exception.
        const int expected = actor == 0 ? 10102 : 10103;
        EXPECT_EQ(Outcome([] { AddDraftFileFromData(kOwner, "abc", 3, "a.txt"); }), expected);
        EXPECT_EQ(Outcome([&] { AddFileEntryFromData(kOwner, files, "abc", 3, "a.txt"); }), expected);
        EXPECT_EQ(Outcome([&] { AddDraftFileFromBase64("YWJj", "a.txt", "text/plain", uploads, kOwner); }),
                  expected);
        if (actor == 0) {
            // Only the guest is tried, since this call takes no user and works on the actor's own
            // drafts.
            EXPECT_EQ(Outcome([] { GetDraftFileSlot(); }), 10102);
        }
    }
    // The refusal comes before the temporary folder is made, before a file is written and before a
    // save is queued.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tmp"));
    EXPECT_TRUE(std::filesystem::is_empty(UserFolder(kOwner)));
    EXPECT_TRUE(system.actions.actions.empty());
}

// ---- Base64 uploads

TEST_F(MailForwardFilesTest, Base64IsTakenExactlyWhenPythonsStrictDecoderTakesIt)
{
    // No expected result stands here, because Python decides which texts are valid. A new text can
    // simply be added to the list. It covers padding that is missing, too long or in the middle,
    // line breaks, blanks and foreign characters.
    const std::vector<std::string> texts = {
        "", "YWJj", "YWI=", "YQ==", "QR==", "SGVsbG8sIOS4lueVjA==", "+/+/", "YWJjZA==\r\nZWZn",
        "YWJj\r\nZGVm\r\n", " YWJj ", "YWJ", "YQ", "YQ=", "YQ===", "Y===", "=", "====", "YQ==YQ==",
        "YWJj!", "YWJj-_", "YW\x01Jj", "5pel5pys", "YWJjZA=\r\n=",
    };
    std::string request = "{\"base64\": [";
    for (size_t i = 0; i < texts.size(); ++i)
        request += (i == 0 ? "" : ", ") + picojson::value(texts[i]).serialize();
    const picojson::array answers = Reference(request + "]}").at("base64").get<picojson::array>();
    ASSERT_EQ(answers.size(), texts.size());

    TestUploadList uploads(scratch / "tmp");
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("\"" + texts[i] + "\"");
        // Python answers an accepted text with a string, the decoded bytes in hex; any other type
        // means that it refused.
        const bool accepted = answers[i].is<std::string>();
        EXPECT_EQ(IsBase64Text(texts[i].c_str(), texts[i].size()), accepted);
        system.actions.actions.clear();
        const int32_t drafts = DraftFiles() ? DraftFiles()->GetCount() : 0;
        HObject* draft = AddDraftFileFromBase64(texts[i].c_str(), "up.bin", "application/octet-stream", uploads, 0);
        // A refused text gives null and leaves no trace: no queued save and no new draft entry.
        if (!accepted) {
            EXPECT_EQ(draft, nullptr);
            EXPECT_TRUE(system.actions.actions.empty());
            EXPECT_EQ(DraftFiles() ? DraftFiles()->GetCount() : 0, drafts);
            continue;
        }
        ASSERT_NE(draft, nullptr);
        ASSERT_FALSE(uploads.items.empty());
        // The list only grows, so its last item is the upload of this round.
        TestUpload& upload = *uploads.items.back();
        const std::string target = FileOf(draft->GetID());
        // The call only queues the move to the final place. Until it runs, the bytes are in the
        // temporary file, so the test makes the move itself before it reads the target.
        EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save File -> " + target});
        EXPECT_EQ(upload.contentType, "application/octet-stream");
        EXPECT_EQ(upload.name, "up.bin");
        ASSERT_EQ(upload.MoveTo(target.c_str()), 1);
        EXPECT_EQ(ToHex(ReadFile(target)), answers[i].get<std::string>());
        EXPECT_EQ(draft->GetProperty("Size")->GetInt() * 2,
                  static_cast<int32_t>(answers[i].get<std::string>().size()));
    }
    // Nothing refused left a temporary file behind.
    EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(scratch / "tmp"), {})), 0u);
}

TEST_F(MailForwardFilesTest, ABase64UploadIsADraftFileWithItsOrientation)
{
    Composed();
    // The photo of the composed mail, base64 with line breaks.
    HMail* mail = AddComposedMail("attachments");
    // Inline parts are included here, and the last id is taken for the photo; the orientation of 6
    // checked below confirms it.
    const std::vector<uint32_t> ids = Ids(GetMailForwardFiles(mail->GetID(), false));
    ASSERT_FALSE(ids.empty());
    const std::string photo = ReadFile(FileOf(ids.back()));
    HByteBuffer encoded;
    ASSERT_TRUE(Base64Encode(encoded, photo.data(), static_cast<uint32_t>(photo.size())));
    std::string text(encoded.Text(), encoded.length);
    // Breaks the text after every 20 characters. The step is 22 because each break adds two: the
    // positions are 20, 42, 64 and so on.
    for (size_t at = 20; at < text.size(); at += 22)
        text.insert(at, "\r\n");
    // Several levels of this folder are missing, and the call has to make them all.
    TestUploadList uploads(scratch / "made/by/the/call");
    HObject* draft = AddDraftFileFromBase64(text.c_str(), "写真.jpg", "image/jpeg", uploads, kOwner);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(Text(draft, "FileName"), "写真.jpg");
    EXPECT_EQ(draft->GetProperty("ExifOrientation")->GetInt(), 6);
    // Size counts the decoded bytes, not the Base64 text with its line breaks.
    EXPECT_EQ(draft->GetProperty("Size")->GetInt(), static_cast<int32_t>(photo.size()));
    ASSERT_EQ(uploads.items.size(), 1u);
    // The queued save has not run, so the photo is still at its temporary path.
    EXPECT_EQ(ReadFile(uploads.items[0]->path), photo);
    EXPECT_EQ(std::filesystem::path(uploads.items[0]->path).parent_path(), scratch / "made/by/the/call");
}

TEST_F(MailForwardFilesTest, ATemporaryFolderThatCannotBeMadeFailsWithoutADraftFile)
{
    // A plain file where a parent folder is needed, so "blocker/tmp" cannot be made.
    std::ofstream(scratch / "blocker") << "a file, not a folder";
    TestUploadList uploads(scratch / "blocker/tmp");
    // A failure of the file system throws, whereas a text that is not valid Base64 gives null.
    EXPECT_THROW(AddDraftFileFromBase64("YWJj", "a.txt", "text/plain", uploads, kOwner), HFileException);
    EXPECT_TRUE(uploads.items.empty());
    // Either state will do, as the list may not have been made yet; what counts is that no entry
    // is left in it.
    EXPECT_TRUE(DraftFiles() == nullptr || DraftFiles()->GetCount() == 0);
}
