// The mail record editor on a real database store: one mail becomes one
// record whose fields hold what Python's email package reads from the same
// message (subject, local date, plain body, top-level attachments), the
// whole source goes to its file field, calculations and numbering run, a
// unique field refuses a repeated value and the refused record leaves no
// record, index entry or file, and no notification or log line is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "HexText.h"
#include "PythonReference.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "db/mailimport/MailRecordTestSupport.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/mailimport/HDBMailData.h"
#include "QVObject/db/mailimport/HDBMailRecordEditor.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "objects/model/HRecord.h"

namespace {

// The tests build a database with fields for the parts of a mail, point the import settings at
// them, feed raw mail text to an editor and read the new record back by its number. SetUp creates
// the fields first, because conf stores their ids, and a test that changes conf does so before it
// builds its editor. Add returns the record number, which Value, TextOf and TargetOf turn into a
// field's value or file path. The two counters stand at file level because the hook lambdas
// capture nothing, so they outlive a test and SetUp zeroes them.
int s_notifications = 0;
int s_logLines = 0;

// A multipart mail: an ISO-2022-JP body, attachments by filename, by
// RFC 2231 name and by Content-Type name, one the field refuses, one
// nested a level down (not taken) and a header the settings map.
std::string SampleMail(const std::string& subject)
{
    // The subject goes in raw, so a caller can pass an encoded word as well as plain text. Lines
    // end in CRLF because the stored source file is later compared byte for byte. In the
    // ISO-2022-JP body each \x1b is followed by a character that is no hex digit, which ends the
    // escape there. Neither tool.exe nor inner.zip has an extension on the pdf;txt;png list that
    // SetUp gives the files field.
    return "From: Taro Sender <taro@example.jp>\r\n"
           "To: box@example.jp\r\n"
           "Subject: " + subject + "\r\n"
           "Date: Tue, 01 Dec 2026 09:30:00 +0000\r\n"
           "X-Ticket: T-1234\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
           "\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
           "Content-Transfer-Encoding: 7bit\r\n"
           "\r\n"
           "\x1b$B$3$s$K$A$O\x1b(B\r\nline two\r\n"
           "--b1\r\n"
           "Content-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename=\"my report.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "JVBERi0xLjQKJcOkw7zDtsOfCjIgMCBvYmoKPDwvTGVuZ3RoIDM+PgpzdHJlYW0K\r\n"
           "--b1\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Disposition: attachment; filename*=UTF-8''%E5%A0%B1%E5%91%8A.txt\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "=E5=A0=B1=E5=91=8A=0D=0Aend\r\n"
           "--b1\r\n"
           "Content-Type: image/png; name=\"dot.png\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\r\n"
           "--b1\r\n"
           "Content-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"tool.exe\"\r\n"
           "\r\n"
           "MZ\r\n"
           "--b1\r\n"
           "Content-Type: multipart/alternative; boundary=\"b2\"\r\n"
           "\r\n"
           "--b2\r\n"
           "Content-Type: application/zip\r\n"
           "Content-Disposition: attachment; filename=\"inner.zip\"\r\n"
           "\r\n"
           "PK\r\n"
           "--b2--\r\n"
           "--b1--\r\n";
}

// Takes the database, the acting user, and the title, memo and amount fields from the base
// fixture, and adds the mail settings and the fields they fill.
class HDBMailRecordEditorTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        // The acting user becomes the creator of the records; the first test compares the record's
        // UID with this owner.
        As(owner);
        system.fileDirectory = scratch / "files";
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        // Title refuses repeated values from here on, so mails added to one database need
        // different subjects as long as title is the subject field.
        Field(title)->SetProperty("NotDuplicate", 1);
        from = NewField(fields, "From", "String", nullptr, 1, 2);
        when = NewField(fields, "When", "DateTime", "Sort", 1, 2);
        ticket = NewField(fields, "Ticket", "String", nullptr, 1, 2);
        files = NewField(fields, "Files", "File", nullptr, 1, 2);
        // This list decides which attachments the field accepts: of the sample mail's files, my
        // report.pdf passes and tool.exe does not.
        Field(files)->SetProperty("Ext", "pdf;txt;png");
        source = NewField(fields, "Source", "File", nullptr, 1, 2);
        calc = NewField(fields, "Calc", "Calc", nullptr, 1, 2);
        serial = NewField(fields, "Serial", "Numbering", nullptr, 1, 2);
        // The next record should get 100 in this field, whatever its record number is.
        Field(serial)->SetProperty("NextNumber", 100);
        conf = GetMailRecordConfByDID(did);
        conf->SetSubjectFieldID(title);
        conf->SetFromFieldID(from);
        conf->SetDateFieldID(when);
        conf->SetContentFieldID(memo);
        conf->SetFileFieldID(files);
        conf->SetMailSourceFieldID(source);
        conf->AddFieldHeader(ticket, "X-Ticket");
        s_notifications = s_logLines = 0;
        // The hooks are shared by the whole process, so these replacements stay in force until
        // TearDown puts default ones back.
        HDBRecordEditorHooks& hooks = GetDBRecordEditorHooks();
        hooks.notifyAdded = [](uint32_t, int32_t, bool, uint32_t) { ++s_notifications; };
        hooks.writeRecordLog = [](uint32_t, const char*, int32_t, uint32_t) { ++s_logLines; };
    }
    void TearDown() override
    {
        // Without this reset, later tests in the same process would still call the counting
        // lambdas.
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        DBIndexUpkeepTest::TearDown();
    }
    // Every index must list exactly the records there are.
    void ExpectIndexesMatchRecords()
    {
        // The base fixture's model is filled from the stored records here, since the editor
        // creates them without touching it. ExpectIndexes then compares the indexes with that
        // model, so an entry left by a refused record or one missing for a new record shows up as
        // a difference.
        model.clear();
        for (uint32_t id : RecordsOf(Inner()->GetObject("Records"))) {
            HDBRecord* record = Record(id);
            auto* values = InterfaceOf<HRecord>(record);
            model[id] = {record->GetProperty("UID")->GetDWord(), *values->GetValue(title), *values->GetValue(amount),
                         record->GetProperty("CTime")->GetInt(), record->GetProperty("MTime")->GetInt()};
        }
        ExpectIndexes();
    }
    // Expects the number of an existing record, such as one Add has just returned. The result
    // refers to the record's own value, not to a copy.
    const HValue& Value(int32_t number, uint32_t fid)
    {
        return *InterfaceOf<HRecord>(FindRecordByNumber(Inner(), number))->GetValue(fid);
    }
    std::string TextOf(int32_t number, uint32_t fid)
    {
        // A value without text reads as "", the same as an empty string. Checks that a field was
        // left unfilled therefore use IsEmpty on the value instead.
        const char* text = Value(number, fid).GetText();
        return text ? text : "";
    }
    int32_t Add(HDBMailRecordEditor& editor, const std::string& text)
    {
        // The length is passed along, so the mail does not depend on a terminating zero. The mail
        // object ends with this call, and an exception from the editor passes through to the test,
        // which the refusal test relies on.
        HDBMailData mail(text.data(), static_cast<uint32_t>(text.size()));
        return editor.AddRecordFromMail(mail);
    }
    // What the file at path holds; the test fails when there is none.
    static std::string Written(const std::string& path)
    {
        // Binary mode keeps CRLF and attachment bytes unchanged. The check is an EXPECT because
        // ASSERT cannot be used in a function that returns a value; after a failure the caller
        // gets an empty string and goes on.
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << "no file " << path;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file below the database's record files folder.
    std::set<std::string> RecordFiles()
    {
        std::set<std::string> paths;
        HBasicString<> folder;
        GetDatabaseRecordFilesPath(folder, did);
        // The recursive iterator throws on a missing folder, so a database that has written no
        // file yet gives an empty set. Folders are not collected, so an empty one left behind
        // makes no difference to a comparison.
        if (std::filesystem::exists(folder.GetText()))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.GetText()))
                if (entry.is_regular_file())
                    paths.insert(entry.path().string());
        return paths;
    }
    std::string TargetOf(int32_t number, uint32_t fid, HObject* item)
    {
        HBasicString<> path;
        // The path is made from the database, record number, field and item ids. The attachment's
        // own name plays no part, so it has to be read from the item's FileName.
        MakeRecordFilePath(path, did, static_cast<uint32_t>(number), fid, item->GetID());
        return path.GetText();
    }

    HDBMailRecordConf* conf = nullptr;
    // Field ids, set by SetUp. Zero stands for no field, as when a case below passes 0 to
    // SetFromFieldID.
    uint32_t from = 0, when = 0, ticket = 0, files = 0, source = 0, calc = 0, serial = 0;
};

TEST_F(HDBMailRecordEditorTest, AMailBecomesOneRecordAsPythonsEmailPackageReadsIt)
{
    const std::string text = SampleMail("=?UTF-8?B?5pyI5qyh5aCx5ZGK?= 12");
    // Reference: Python's email package on the same bytes.
    std::map<std::string, std::string> expected;
    // A vector, because the order of the attachments is compared too, whereas the other reference
    // values are looked up by kind.
    std::vector<std::pair<std::string, std::string>> expectedFiles;
    std::istringstream lines(RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/mail_record_reference.py", text));
    for (std::string line; std::getline(lines, line);) {
        // Each output line is a kind and one or two values, separated by tabs. Bodies arrive as
        // hex, so line breaks or tabs inside them cannot split a line.
        std::istringstream fields(line);
        std::string kind, first, second;
        std::getline(fields, kind, '\t');
        std::getline(fields, first, '\t');
        std::getline(fields, second, '\t');
        if (kind == "file")
            expectedFiles.emplace_back(first, second);
        else
            expected[kind] = first;
    }
    // Stops the test here, because expected[...] would otherwise insert empty strings and the
    // later comparisons would run against those.
    ASSERT_EQ(expected.count("body"), 1u) << "the Python reference did not run";

    HDBMailRecordEditor editor(did, *conf);
    const int32_t number = Add(editor, text);
    EXPECT_EQ(TextOf(number, title), expected["subject"]);
    EXPECT_EQ(TextOf(number, from), "Taro Sender <taro@example.jp>");
    EXPECT_EQ(TextOf(number, ticket), "T-1234");
    EXPECT_EQ(ToHex(TextOf(number, memo)), expected["body"]);
    const HDateTime date = *Value(number, when).GetDateTime();
    char shown[32];
    // The format gives 19 characters for a four-digit year, which fits the buffer with its
    // terminating zero.
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", date.date.year, date.date.month,
                  date.date.day, date.time.hour, date.time.minute, date.time.second);
    EXPECT_EQ(shown, expected["date"]);

    // The attachments the field allows, in mail order, each written to its
    // place before any commit.
    HDBRecord* record = FindRecordByNumber(Inner(), number);
    std::vector<std::pair<std::string, std::string>> stored;
    std::string names;
    // A file field keeps its items in a child object named after the field id, for instance
    // FileItems_7 for field 7.
    for (HObject* item : MembersOf(record->GetObject(("FileItems_" + std::to_string(files)).c_str()))) {
        const std::string name = PropertyText(item, "FileName");
        const std::string bytes = Written(TargetOf(number, files, item));
        EXPECT_EQ(item->GetProperty("Size")->GetInt(), static_cast<int>(bytes.size())) << name;
        stored.emplace_back(name, ToHex(bytes));
        // The field's own text is expected to be the file names joined by CRLF, with none after
        // the last: three files give two separators.
        names += (names.empty() ? "" : "\r\n") + name;
    }
    // The reference also lists attachments the field refuses, so tool.exe is taken out before the
    // comparison.
    std::vector<std::pair<std::string, std::string>> allowed;
    for (const auto& file : expectedFiles)
        if (file.first != "tool.exe")
            allowed.push_back(file);
    EXPECT_EQ(stored, allowed);
    EXPECT_EQ(TextOf(number, files), names);

    // The whole mail as its source file.
    HObject* sourceItem = MembersOf(record->GetObject(("FileItems_" + std::to_string(source)).c_str())).at(0);
    // The source file is named after the record, so record 1 gets mail1.txt. That .txt ending is
    // also what a source field limited to pdf refuses in the next test.
    EXPECT_EQ(PropertyText(sourceItem, "FileName"), "mail" + std::to_string(number) + ".txt");
    EXPECT_EQ(Written(TargetOf(number, source, sourceItem)), text);
    EXPECT_EQ(TextOf(number, source), "mail" + std::to_string(number) + ".txt");

    // The fields the mail does not fill: numbering counts, a Calc without
    // calculator is empty, the creator is the acting user.
    EXPECT_EQ(Value(number, serial).GetInt(), 100);
    EXPECT_TRUE(Value(number, calc).IsEmpty());
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(s_notifications, 0);
    EXPECT_EQ(s_logLines, 0);
    ExpectIndexesMatchRecords();
}

TEST_F(HDBMailRecordEditorTest, WhichEditorEachFieldGets)
{
    // The cases run in order on one database and one conf, and nothing is reset between them. A
    // setting made by one case holds for those after it, so moving or removing a case can change
    // what later ones see.
    struct Case {
        const char* what;
        std::function<void()> configure;
        std::string mail;
        // Receives the record number that Add returned for this case's mail.
        std::function<void(int32_t)> check;
    } cases[] = {
        {"a String date field takes the Date header text",
         [&] { conf->SetDateFieldID(from); conf->SetFromFieldID(0); },
         SampleMail("one"),
         [&](int32_t n) {
             // A String field keeps the header as written, zone included, while a DateTime field
             // holds a parsed date.
             EXPECT_EQ(TextOf(n, from), "Tue, 01 Dec 2026 09:30:00 +0000");
             EXPECT_TRUE(Value(n, when).IsEmpty());
         }},
        {"no Date header leaves the DateTime field empty", [] {},
         "From: a@b.c\r\nSubject: two\r\n\r\nbody\r\n",
         [&](int32_t n) { EXPECT_TRUE(Value(n, when).IsEmpty()); EXPECT_EQ(TextOf(n, memo), "body"); }},
        {"the content rule wins over the subject rule on one field",
         [&] { conf->SetProperty("SubjectFieldID", memo); },
         SampleMail("three"),
         [&](int32_t n) { EXPECT_EQ(TextOf(n, memo).rfind("\xe3\x81\x93", 0), 0u); }},
        {"a single text/plain mail has no file", [] {},
         "From: a@b.c\r\nSubject: four\r\nContent-Type: text/plain; name=\"x.txt\"\r\n\r\nhi\r\n",
         [&](int32_t n) { EXPECT_TRUE(Value(n, files).IsEmpty()); }},
        {"a single mail of another type naming a file is one file", [] {},
         "From: a@b.c\r\nSubject: five\r\nContent-Type: application/pdf; name=\"only.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n",
         [&](int32_t n) { EXPECT_EQ(TextOf(n, files), "only.pdf"); }},
        {"a String field chosen as content field gets the body",
         [&] { conf->SetProperty("ContentFieldID", ticket); },
         "From: a@b.c\r\nSubject: seven\r\nX-Ticket: T-7\r\n\r\nfirst line\r\nsecond line\r\n",
         [&](int32_t n) { EXPECT_EQ(TextOf(n, ticket), "first line\nsecond line"); }},
        {"attachments inside a nested multipart are kept, in mail order",
         [] {},
         "From: a@b.c\r\nSubject: eight\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
         "--o\r\nContent-Type: multipart/alternative; boundary=\"i\"\r\n\r\n"
         "--i\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
         "--i\r\nContent-Type: application/pdf; name=\"deep.pdf\"\r\n\r\n%PDF\r\n--i--\r\n"
         "--o\r\nContent-Type: text/plain; name=\"top.txt\"\r\n\r\ntop\r\n--o--\r\n",
         [&](int32_t n) { EXPECT_EQ(TextOf(n, files), "deep.pdf\r\ntop.txt"); }},
        {"the attachments of a signed mail are kept",
         [] {},
         "From: a@b.c\r\nSubject: nine\r\nContent-Type: multipart/signed; protocol=\"application/pkcs7-signature\";"
         " micalg=sha-256; boundary=\"s\"\r\n\r\n"
         "--s\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
         "--m\r\nContent-Type: text/plain\r\n\r\nsigned body\r\n"
         "--m\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"signed.png\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--m--\r\n"
         "--s\r\nContent-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n\r\nsig\r\n--s--\r\n",
         [&](int32_t n) {
             // The signature part smime.p7s is absent from the list; its extension is not one the
             // files field accepts.
             EXPECT_EQ(TextOf(n, files), "signed.png");
             EXPECT_EQ(TextOf(n, ticket), "signed body") << "the content field of the case before";
         }},
        {"a source field that refuses .txt stays empty",
         [&] { Field(source)->SetProperty("Ext", "pdf"); },
         "From: a@b.c\r\nSubject: six\r\n\r\nx\r\n",
         [&](int32_t n) { EXPECT_TRUE(Value(n, source).IsEmpty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.configure();
        // Built anew for each case and after configure, so that it starts from the settings of
        // this case.
        HDBMailRecordEditor editor(did, *conf);
        c.check(Add(editor, c.mail));
    }
}

TEST_F(HDBMailRecordEditorTest, ARepeatedUniqueValueIsRefusedAndLeavesNothing)
{
    // The unique field comes after the file fields, so that the refused
    // record has written its files already.
    Field(title)->SetProperty("NotDuplicate", 0);
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    // Created after Files and Source, which puts it behind them in field order.
    const uint32_t code = NewField(fields, "Code", "String", "Sort", 1, 2);
    Field(code)->SetProperty("NotDuplicate", 1);
    // X-Ticket now feeds both ticket and this field. Both sample mails carry T-1234, so the second
    // one collides here although its subject differs.
    conf->AddFieldHeader(code, "X-Ticket");
    HDBMailRecordEditor editor(did, *conf);
    const int32_t first = Add(editor, SampleMail("same"));
    // The state to return to is taken after the first mail, so the snapshots hold that record and
    // its files.
    const std::vector<uint32_t> recordsBefore = RecordsOf(Inner()->GetObject("Records"));
    const std::set<std::string> filesBefore = RecordFiles();
    const int32_t lastNumber = Inner()->GetProperty("LastNumber")->GetInt();
    int refusal = 0;
    try {
        Add(editor, SampleMail("another subject, the same ticket"));
    } catch (const HToolsException& error) {
        // Without an exception refusal stays 0 and the check below fails.
        refusal = error.GetCode();
    }
    EXPECT_EQ(refusal, 13952);
    EXPECT_EQ(RecordsOf(Inner()->GetObject("Records")), recordsBefore) << "no record";
    ExpectIndexesMatchRecords();
    // The refused record must not use up a number either: if the first mail became record 1, the
    // next accepted one becomes record 2.
    EXPECT_EQ(Inner()->GetProperty("LastNumber")->GetInt(), lastNumber);
    // Every file the refused record wrote is removed again, and nothing
    // waits in the request's file actions.
    EXPECT_EQ(RecordFiles(), filesBefore);
    EXPECT_TRUE(system.actions.actions.empty());
    // The editor goes on with the next mail.
    const int32_t next = Add(editor, "From: a@b.c\r\nSubject: other\r\nX-Ticket: T-9\r\n\r\nx\r\n");
    EXPECT_EQ(next, first + 1);
    ExpectIndexesMatchRecords();
}

TEST_F(HDBMailRecordEditorTest, AFieldAddedAfterTheEditorWasBuiltIsCleared)
{
    HDBMailRecordEditor editor(did, *conf);
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    const uint32_t later = NewField(fields, "Later", "String", nullptr, 1, 2);
    // The editor was built before the field existed, so it has no field editor for it yet. Adding
    // a mail supplies the missing one, and the new record's field is empty because no rule in conf
    // names it.
    EXPECT_EQ(editor.FindEditor(later), nullptr);
    const int32_t number = Add(editor, SampleMail("later"));
    EXPECT_TRUE(Value(number, later).IsEmpty());
    EXPECT_NE(editor.FindEditor(later), nullptr);
    EXPECT_EQ(editor.Reserved(5), 0);
}

} // namespace
