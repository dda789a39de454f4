// The "Database" object's ways to make a database, on real store files in
// the data folder: from the new-database form (fields with their defaults,
// managers, comment settings, the task wizard), from a stored template and
// from an uploaded database file (archives made by Python's zipfile as a
// streaming writer makes them), and the optimizer; a refused request leaves
// no entry and no store file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <picojson.h>
#include <sqlite3.h>

#include "../command/CommandTestSupport.h"
#include "PythonReference.h"
#include "QV/dbcommand/HDBDatabaseCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/access/HUser.h"
#include "db/DesignRightTestSupport.h"
#include "db/templates/DBTemplateTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HOdbDatabase.h"

namespace {

namespace fs = std::filesystem;

// The installation's resource texts: some of the wizard's names, not all.
class ResourceHost : public RequestParameters {
public:
    // A key without a text gives an empty string and no error. The wizard test relies on both
    // outcomes: "CustomApp.CountByStatus" becomes the graph "Tasks by status", while the worker
    // graph, which has no text here, ends up named "CountByWorker".
    HBasicString<> GetResourceText(const char* key) override
    {
        const std::string name = key;
        if (name == "CustomApp.CountByStatus")
            return HBasicString<>("Tasks by status");
        if (name == "CustomApp.NotifySubject")
            return HBasicString<>("Task changed");
        return HBasicString<>();
    }
};

// The fixture drives one command object through the same inputs a web request would give it. The
// request arguments and the upload parts come from GetRequestArgs() and GetMultiPart(), which
// belong to no fixture object, so what one test leaves there would reach the next. Helpers that
// return a value use EXPECT, because gtest's ASSERT macros can return from void functions only.
class HDBDatabaseCommandCreateTest : public DBTemplateFilesTest {
protected:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        // A server object built by another test of this binary renames the
        // data folder for the whole process.
        dataFolderName = GetDataFolderName();
        // Set before the base class sets up, so that its set-up already runs under the name
        // "data".
        SetDataFolderName("data");
        DBTemplateFilesTest::SetUp();
        fs::create_directories(system.fileDirectory);
        GetRequestArgs().DeleteAll();
        GetMultiPart().DeleteAll();
    }
    // Undoes SetUp in reverse: the base class is torn down while the folder still has the name it
    // was set up with, and only then does the process get its former name back.
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        GetMultiPart().DeleteAll();
        DBTemplateFilesTest::TearDown();
        SetDataFolderName(dataFolderName.c_str());
    }
    // Replaces the whole argument list, so nothing of an earlier request is left. The upload parts
    // are not touched: a part added by Upload or CSVForm stays in force over several requests
    // until something clears it.
    static void Request(const Parameters& parameters)
    {
        GetRequestArgs().DeleteAll();
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue().SetString(value.c_str());
    }
    // The answer's text, "(null)" for the null value, or "code <n>".
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        CommandArgs args(arguments);
        std::string answer;
        // A code of 0 stands for a call that threw nothing. When the command throws, the
        // assignment to the answer is never reached and the code is reported instead, for instance
        // "code 13706"; a database made with the ID 12 gives plain "12".
        const int code = ThrownCode([&] {
            const HValue* result = command.Call(method, args);
            // The tag is looked at first because a null value need not have a text, and a
            // std::string cannot be assigned from a null pointer.
            answer = result->GetTag() == HValue::kEmpty ? "(null)" : result->GetString();
        });
        return code != 0 ? "code " + std::to_string(code) : answer;
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static std::string TextOf(HObject* object, const char* name)
    {
        // A property without a text and one with an empty text both read as "", so a comparison
        // with "" does not tell them apart.
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    // The new database form: one column per (type, name), the acting
    // owner as the manager.
    Parameters Form(const char* name, const std::vector<std::pair<const char*, const char*>>& columns)
    {
        // The order matters: tests replace the folder as form[0] and the name as form[1]. The last
        // entry has the user's ID as its parameter name and the access value as its value, which
        // the first test reads back as 15.
        Parameters form{{"ID", "0"},          {"Name", name},          {"Memo", "memo"},
                        {"MemoHtml", "<b>m</b>"}, {"UnitOption", "件"},   {"Cols", std::to_string(columns.size())},
                        {std::to_string(owner->GetID()), "15"}};
        for (size_t i = 0; i < columns.size(); ++i) {
            // Columns count from 1 in the form. Two columns give Cols=2 with Type1, Name1,
            // Comment1 and Type2, Name2, Comment2.
            const std::string n = std::to_string(i + 1);
            form.emplace_back("Type" + n, columns[i].first);
            form.emplace_back("Name" + n, columns[i].second);
            form.emplace_back("Comment" + n, std::string("about ") + columns[i].second);
        }
        return form;
    }
    static std::vector<HObject*> Members(HObject* collection)
    {
        std::vector<HObject*> members;
        auto* list = InterfaceOf<HCollection>(collection);
        // An object that is no collection, or a collection without an iterator, gives an empty
        // list, so the size checks in the tests fail cleanly instead of a null pointer being
        // followed.
        for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();)
            members.push_back(walk->GetNext());
        return members;
    }
    // The tests index this list by position and count on the fields coming in the order of the
    // form's columns.
    static std::vector<HObject*> FieldsOf(HObject* inner) { return Members(inner->GetObject("Fields")); }
    // A store file with a root "Database" as another installation's
    // export holds it.
    std::string MakeStore(const std::string& path, const char* name, const char* systemID)
    {
        // Loops call this again and again with one path, such as "packed.dbmx", so the files of
        // the previous round have to go before a store is created there.
        HSQLiteDatabase::RemoveStoreFiles(path.c_str());
        HSQLiteDatabase source;
        EXPECT_TRUE(source.Create(path.c_str(), 3, nullptr));
        auto* inner = dynamic_cast<HTarget*>(source.CreateObject("Object"));
        EXPECT_EQ(source.SetObject("Database", inner), 1);
        inner->SetProperty("Name", name);
        // This value decides what "ImportDBM" answers later: "1" when it equals the installation's
        // own ID, "0" when it does not.
        inner->SetProperty("SystemID", systemID);
        inner->SetProperty("Version", "10.8");
        // The store is closed only after a successful commit. It must be closed here, since
        // callers copy, pack or reopen the file straight away.
        EXPECT_TRUE(source.Commit(1) && source.Close(nullptr));
        return path;
    }
    // A ZIP archive of the file under the name "data.dbmx", written by
    // Python's zipfile either to a stream that cannot seek (local headers
    // with data descriptors, as packed databases are written) or to a file;
    // then the further entries.
    std::string Zip(const std::string& file, bool streamed, const picojson::array& more = {})
    {
        // There is one fixed name for each kind of archive, so the returned path is good until the
        // next call of the same kind. Upload takes a copy, which lets a loop pack and upload in
        // turn.
        const std::string archive = scratch / (streamed ? "streamed.zip" : "seekable.zip");
        picojson::array entries{picojson::value(picojson::object{{"name", picojson::value("data.dbmx")},
                                                                 {"file", picojson::value(file)}})};
        // The store stays the first entry and the further ones follow in the order given. The
        // link-through case needs that order: the link must be unpacked before the entry that goes
        // through it.
        entries.insert(entries.end(), more.begin(), more.end());
        const picojson::object job{{"out", picojson::value(archive)},
                                   {"streamed", picojson::value(streamed)},
                                   {"entries", picojson::value(entries)}};
        EXPECT_EQ(RunPythonReference("write_zip.py", picojson::value(job).serialize()), "ok\n");
        return archive;
    }
    // The request's upload "File" named so, holding a copy of the file.
    void Upload(const char* fileName, const std::string& content)
    {
        // The previous upload is dropped, so a request holds one file at a time. The second
        // parameter is the path of the file to copy, not its bytes.
        GetMultiPart().DeleteAll();
        // The counter gives each upload a file of its own. The command works on that copy, and the
        // source can serve the next case unchanged.
        const std::string copy = scratch / ("upload" + std::to_string(++uploads));
        fs::copy_file(content, copy, fs::copy_options::overwrite_existing);
        HFileItem* item = GetMultiPart().Add("File");
        item->GetValue().SetString(fileName);
        // In a void helper a failed ASSERT leaves the helper but not the test, which then goes on
        // with an upload part that has no file.
        ASSERT_EQ(item->SetFile("application/octet-stream", copy.c_str()), 1);
    }
    // A null text asks for a new key, and the key belongs to whoever is the acting user at that
    // moment. Call As() first: a key made as another user is refused with code 101.
    std::string NewKey() { return HDBDraftKey(nullptr).GetText().GetText(); }
    std::string DraftPathOf(const std::string& key)
    {
        // This works out the path and touches nothing on disk, so it also serves the checks that a
        // refused draft is gone.
        HBasicString<> path;
        EXPECT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
        return path.GetText();
    }
    // A store as MakeStore makes it whose inner object also holds a child
    // "Extra" of the class; "Objekt" stands for a class nobody registered
    // (the record of an "Object" renamed in place).
    std::string MakeStoreHolding(const std::string& path, const char* className)
    {
        // The store cannot create an object of a class that is not registered, so this case is
        // written into the finished file instead. MakeStore has closed the store by then.
        const bool unknown = std::string(className) == "Objekt";
        MakeStore(path, "Mixed", "other");
        if (unknown) {
            AddObjectOfUnknownClass(path);
            return path;
        }
        // MakeStore returns a closed file, so it is opened once more. The extra object is hung
        // under "Database" before the commit, which makes it part of the database and not a loose
        // record.
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Open(path.c_str(), 2, nullptr, 0, nullptr));
        HPersist* object = store.CreateObject(className);
        EXPECT_NE(object, nullptr) << className;
        EXPECT_EQ(InterfaceOf<HTarget>(store.GetObject("Database"))->SetObject("Extra", object), 1);
        EXPECT_TRUE(store.Commit(1) && store.Close(nullptr));
        return path;
    }
    // Every path below the scratch folder, for a check that nothing was
    // written outside the draft.
    std::set<std::string> EveryPath() const
    {
        // The iterator does not descend into linked folders by default, so a file written through
        // a link would not be listed under the link's name. The archive test therefore looks into
        // the link's target as well.
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.Path()))
            paths.insert(entry.path().string());
        return paths;
    }

    // The name found at set-up, kept so that TearDown can give it back to the process.
    std::string dataFolderName;
    ResourceHost host;
    HDBDatabaseCommand command;
    // Counts within one test, since gtest builds a new fixture object for each.
    int uploads = 0;
};

// Nine columns are sent and eight fields expected: "NoUse3" drops the third one, "Skipped", and
// those after it move up by one. That is why "No", the sixth column, is found at index 4.
TEST_F(HDBDatabaseCommandCreateTest, AddMakesTheDatabaseWithItsFieldsDefaultsManagersAndCommentSettings)
{
    HDBFolder* sales = NewFolder("Sales");
    Parameters form = Form("Orders", {{"String", "Title"},
                                      {"Text", "Body"},
                                      {"Number", "Skipped"},
                                      {"URL", "Home"},
                                      {"Image", "Photo"},
                                      {"Numbering", "No"},
                                      {"TimeSpan", "Took"},
                                      {"CountButton", "Votes"},
                                      {"Date", "Due"}});
    form[0] = {"ID", std::to_string(sales->GetID())};
    form.emplace_back("NoUse3", "1");
    Request(form);
    const std::string answer = Call("Add");
    // The search gives position 0 when the answer starts with anything but a digit, as "code
    // 13706" does. The test then stops here, before std::stoul would throw on such a text.
    ASSERT_NE(answer.find_first_not_of("0123456789"), 0u) << answer;
    const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
    HDBDatabase* database = GetDatabase(did);
    EXPECT_EQ(TextOf(database, "Name"), "Orders");
    EXPECT_EQ(TextOf(database, "Type"), "Card");
    EXPECT_EQ(TextOf(database, "Memo"), "memo");
    EXPECT_EQ(database->GetRelation("Parent"), sales);

    // The catalogue entry and the object inside the store file are two objects. Name, type and
    // memo are held by both and have to agree; the settings checked below are read from the inner
    // one.
    HObject* inner = GetDatabaseInner(did, 0);
    EXPECT_EQ(TextOf(inner, "Version"), "10.8");
    for (const char* name : {"Name", "Type", "Memo"})
        EXPECT_EQ(TextOf(inner, name), TextOf(database, name)) << name;
    EXPECT_EQ(TextOf(inner, "MemoHtml"), "<b>m</b>");
    EXPECT_EQ(TextOf(inner, "UnitOption"), "件");
    // A unit chosen in "UnitOption" leaves the free text "UnitString" unset.
    EXPECT_TRUE(inner->GetProperty("UnitString")->IsEmpty());
    EXPECT_EQ(inner->GetProperty("CTime")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(inner->GetProperty("MTime")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(inner->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(TextOf(inner, "Creater"), "owner");
    EXPECT_EQ(inner->GetProperty("RepairedCreateTimeIndex")->GetInt(), 1);
    HObject* comments = inner->GetObject("RecordCommentConfig");
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(comments->GetProperty("DisableSimpleReply")->GetInt(), 0);
    EXPECT_EQ(TextOf(comments, "SimpleReplyName"), "いいね！");
    EXPECT_EQ(comments->GetProperty("IsValid")->GetInt(), 1);
    // The qualified call bypasses any override of GetObject further down the class tree and takes
    // what HTarget itself holds. The HRecord::GetValue call below reads the stored entry in the
    // same way.
    auto* managers = dynamic_cast<HDBBaseAccess*>(database->HTarget::GetObject("EditAccess"));
    ASSERT_NE(managers, nullptr);
    EXPECT_EQ(managers->HRecord::GetValue(owner->GetID())->GetInt(), 15);

    // The properties listed are those the command fills in by itself, as the form sent just type,
    // name and comment. They are compared as texts, so 50 is written "50". An empty text, as for
    // the size of "Due", also matches a property that has no value.
    const struct {
        const char* name;
        const char* type;
        Parameters properties;
    } expected[] = {
        {"Title", "String", {{"Size", "50"}}},
        {"Body", "Text", {{"Cols", "50"}, {"Rows", "5"}}},
        {"Home", "URL", {{"Size", "50"}}},
        {"Photo", "Image", {{"Size", "50"}, {"Ext", "gif;jpeg;jpg;png"}}},
        {"No", "Numbering", {{"Start", "1"}, {"NextNumber", "1"}, {"NotDuplicateInternal", "1"}, {"ValidIndex", "1"}}},
        {"Took", "TimeSpan", {{"UnitDay", "1"}, {"UnitHour", "1"}, {"UnitMinute", "1"}, {"UnitSecond", "1"}}},
        {"Votes", "CountButton",
         {{"CountButtonType", "Vote"}, {"CountButtonOn", "投票する"}, {"CountButtonOff", "投票するを取り消す"}}},
        {"Due", "Date", {{"Size", ""}}},
    };
    const std::vector<HObject*> fields = FieldsOf(inner);
    // The sizes must match before the loop, because it uses the field index on the expected table
    // too.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(TextOf(fields[i], "Name"), expected[i].name);
        EXPECT_EQ(TextOf(fields[i], "Type"), expected[i].type);
        EXPECT_EQ(TextOf(fields[i], "Comment"), std::string("about ") + expected[i].name);
        for (const auto& [property, value] : expected[i].properties)
            EXPECT_EQ(fields[i]->GetProperty(property.c_str())->GetString() ? std::string(fields[i]->GetProperty(property.c_str())->GetString()) : "", value)
                << expected[i].name << " " << property;
    }
    // Index 4 is the "Numbering" field, which gets a search index without the form asking for one.
    EXPECT_NE(fields[4]->GetObject("Index"), nullptr);
    // After the commit the IDs of the store files on disk equal those in the catalogue: no entry
    // without a file and no file without an entry.
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

// Each case changes one or two parameters of a form that would otherwise be accepted, so the code
// in the answer can be traced to that change. Catalogue and disk are both compared with their
// state just before the call.
TEST_F(HDBDatabaseCommandCreateTest, ARefusedFormLeavesNoEntryAndNoStoreFile)
{
    CreateDatabaseNamed("Taken");
    CommitRequest();
    // The owner's ID is the name of the form parameter that makes him a manager.
    const std::string self = std::to_string(owner->GetID());
    // The form is taken by value, so "good" stays as it is and calls can be nested. The first
    // parameter of that name is replaced; if there is none, one is appended. "Cols" is replaced,
    // while "Guest", which the form lacks, is added.
    const auto with = [&](Parameters form, const std::string& name, const std::string& value) {
        for (auto& parameter : form) {
            if (parameter.first == name) {
                parameter.second = value;
                return form;
            }
        }
        form.emplace_back(name, value);
        return form;
    };
    const Parameters good = Form("Orders", {{"String", "Title"}, {"Number", "Amount"}});
    // The texts answered with 10204 are not valid UTF-8: "\xff" occurs nowhere in UTF-8, and
    // "\xe3\x81" is a three-byte character cut off after two bytes. A manager value of "0" for the
    // owner gives 13784 even with a guest at 15, while an empty value gives 13774.
    const struct {
        Parameters form;
        const char* expected;
    } cases[] = {
        {with(good, "Cols", "0"), "code 13706"},
        {with(good, "Name", "Taken"), "code 13701"},
        {with(good, "Name", "\xff"), "code 10204"},
        {with(good, "ID", "99999"), "code 501"},
        {with(good, "Type2", "Nothing"), "code 13702"},
        {with(good, "Name2", "Title"), "code 13717"},
        {with(good, "Name2", "\xe3\x81"), "code 10204"},
        {with(with(good, "UnitOption", "dummy"), "Name", "Unit"), "(null)"},
        {with(with(good, "UnitOption", "dummy"), "UnitString", "\xff"), "code 10204"},
        {with(with(good, self, "0"), "Guest", "15"), "code 13784"},
        {with(good, self, "0"), "code 13784"},
        {with(with(good, self, ""), "Cols", "2"), "code 13774"},
    };
    for (const auto& one : cases) {
        // Taken anew for each case, because the accepted one in the middle adds a database that
        // the later comparisons have to include.
        const std::set<uint32_t> before = CatalogueIDs();
        Request(one.form);
        const std::string answer = Call("Add");
        // In this table "(null)" marks the form that is accepted. The real answer is the new
        // database's ID, which is not known beforehand, so the check is only that no code came
        // back.
        if (std::string(one.expected) == "(null)") {
            EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
            continue;
        }
        EXPECT_EQ(answer, one.expected);
        EXPECT_EQ(CatalogueIDs(), before) << one.expected;
        EXPECT_EQ(StoreFilesOnDisk(), before) << one.expected;
    }
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

TEST_F(HDBDatabaseCommandCreateTest, AddNeedsAPostedFormAndTheRightToCreateInTheFolder)
{
    Request(Form("Orders", {{"String", "Title"}}));
    const std::set<uint32_t> before = CatalogueIDs();
    // The form itself is good, so the missing post is the one reason left for the refusal.
    system.formPost = false;
    EXPECT_EQ(Call("Add"), "code 14011");
    system.formPost = true;
    HDBFolder* closed = NewFolder("Closed");
    // The only entry in the folder's access list names the second user. The acting owner is left
    // out by it, although he made the folder, and gets 13790.
    Entry(Grant(closed, 0), second, HDBBaseAccess::kAll);
    Parameters inClosed = Form("Orders", {{"String", "Title"}});
    inClosed[0] = {"ID", std::to_string(closed->GetID())};
    Request(inClosed);
    EXPECT_EQ(Call("Add"), "code 13790");
    EXPECT_EQ(CatalogueIDs(), before);
    EXPECT_EQ(StoreFilesOnDisk(), before);
}

// A CSV file written by Python's csv module in the given Python codec into
// the draft file of a new key of the acting user; the key.
std::string WriteDraftCSV(const std::string& key, const char* encoding,
                          const std::vector<std::vector<std::string>>& rows)
{
    // The folder has to exist before the Python script opens the file in it; working out the path
    // does not create it.
    HBasicString<> path;
    EXPECT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path) && HDBDraftKey(key.c_str()).CreateFolder());
    picojson::array table;
    // Cells are passed as JSON texts in UTF-8, and the script alone applies the codec and the CSV
    // quoting. The expected values in the tests can thus stay in UTF-8 for Shift_JIS files too.
    for (const auto& row : rows) {
        picojson::array cells;
        for (const std::string& cell : row)
            cells.emplace_back(cell);
        table.emplace_back(cells);
    }
    const picojson::object job{{"path", picojson::value(path.GetText())},
                               {"encoding", picojson::value(encoding)},
                               {"rows", picojson::value(table)}};
    EXPECT_EQ(RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/db/fixtures/write_import_csv.py",
                              picojson::value(job).serialize()),
              "ok\n");
    // The file's path is returned, which the tests compare with the recorded "remove" action and
    // check for existence.
    return path.GetText();
}

// The form of a database made from an uploaded CSV file: the upload part
// "csv" is there, "SSID" names the saved file, "FieldName" its header row.
using CSVFormParameters = std::vector<std::pair<std::string, std::string>>;

// Besides returning the longer form this changes shared state: it leaves "csv" as the only upload
// part. Wrapped in Request(), one expression therefore sets up arguments and upload together.
CSVFormParameters CSVForm(CSVFormParameters form, const std::string& key, const char* header, const char* encoding)
{
    form.insert(form.end(), {{"SSID", key}, {"FieldName", header}, {"fencoding", encoding}});
    GetMultiPart().DeleteAll();
    // The part carries no file. Its presence is what marks the form as a CSV import, and the rows
    // are read from the draft file that "SSID" names.
    GetMultiPart().Add("csv");
    return form;
}

std::vector<std::string> TextsOf(HObject* inner, uint32_t fid)
{
    std::vector<std::string> texts;
    // Record numbers start at 1 and the walk ends at the first number without a record. A gap
    // would cut the list short, so a complete list also shows that the numbers run on without
    // holes.
    for (int32_t number = 1;; ++number) {
        HObject* record = FindRecordByNumber(inner, number);
        if (!record)
            return texts;
        const char* text = InterfaceOf<HRecord>(record)->GetValue(fid)->GetString();
        texts.emplace_back(text ? text : "");
    }
}

// The file's rows become the records of the fields the form names (a line
// break inside a cell arrives as a form's, CR LF); the
// cells' statistics set the fields' options and decimals; the file goes
// once the request commits. Shift_JIS arrives URL-encoded as the page
// sends it.
TEST_F(HDBDatabaseCommandCreateTest, AddWithAnUploadedCSVFileMakesTheFieldsAndRecordsOfTheFile)
{
    // Both files hold the same three data rows. The first has a header row, declared with "1",
    // which must not become a record; the second has none and says "0". The field names come from
    // the form in either case, so the first field is "Name" and not "名前".
    const struct {
        const char* python;
        const char* fencoding;
        const char* header;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"utf-8", "UTF-8", "1", {{"名前", "金額", "区分"}, {"りんご", "1.25", "果物"}, {"\"quoted, comma\"", "3", "野菜"},
                                  {"two\nlines", "", "果物"}}},
        {"shift_jis", "Shift%5FJIS", "0", {{"りんご", "1.25", "果物"}, {"\"quoted, comma\"", "3", "野菜"},
                                            {"two\nlines", "", "果物"}}},
    };
    for (const auto& one : cases) {
        const std::string key = NewKey();
        const std::string path = WriteDraftCSV(key, one.python, one.rows);
        Request(CSVForm(Form("Prices", {{"String", "Name"}, {"Number", "Amount"}, {"Select", "Kind"}}), key, one.header,
                        one.fencoding));
        // A name of its own for each case: the folder keeps the first.
        GetRequestArgs().Find("Name")->GetValue().SetString((std::string("Prices ") + one.python).c_str());
        // Cleared so that the list compared at the end of the round holds what this one call
        // recorded.
        system.actions.actions.clear();
        const std::string answer = Call("Add");
        // Here the whole answer must be digits: npos means that no other character was found.
        ASSERT_EQ(answer.find_first_not_of("0123456789"), std::string::npos) << one.python << " " << answer;
        const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
        HObject* inner = GetDatabaseInner(did, 0);
        const std::vector<HObject*> fields = FieldsOf(inner);
        ASSERT_EQ(fields.size(), 3u) << one.python;
        EXPECT_EQ(TextOf(fields[0], "Name"), "Name");
        EXPECT_EQ(TextsOf(inner, fields[0]->GetID()),
                  (std::vector<std::string>{"りんご", "\"quoted, comma\"", "two\r\nlines"}))
            << one.python;
        HObject* first = FindRecordByNumber(inner, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*InterfaceOf<HRecord>(first)->GetValue(fields[1]->GetID()), HValue().SetReal(1.25)) << one.python;
        // The cells of this column are "1.25", "3" and, in the last row, empty. The value with two
        // decimals sets the field to 2, so nothing is rounded away when 1.25 is shown.
        EXPECT_EQ(fields[1]->GetProperty("Decimal")->GetInt(), 2) << one.python;
        // The options are collected from the cells, where "果物" occurs twice and "野菜" once.
        auto* kinds = InterfaceOf<HVector>(fields[2]->GetObject("Options"));
        ASSERT_NE(kinds, nullptr) << one.python;
        EXPECT_TRUE(kinds->Contains(HValue().SetString("果物")) && kinds->Contains(HValue().SetString("野菜")))
            << one.python;
        EXPECT_EQ(inner->GetProperty("RepairedCreateTimeIndex")->GetInt(), 1);
        EXPECT_NE(inner->GetObject("RecordCommentConfig"), nullptr);
        // The file is not deleted by the call itself. One action naming it is recorded, and a
        // request that fails later would still have the file.
        EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + path})) << one.python;
    }
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

// More rows than one batch: the import commits the new store between
// batches and the database is still whole afterwards.
TEST_F(HDBDatabaseCommandCreateTest, AddWithALargeCSVFileKeepsEveryRow)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 2100; ++i)
        rows.push_back({"row " + std::to_string(i)});
    const std::string key = NewKey();
    WriteDraftCSV(key, "utf-8", rows);
    Request(CSVForm(Form("Many", {{"String", "Name"}}), key, "0", "UTF-8"));
    const std::string answer = Call("Add");
    ASSERT_EQ(answer.find_first_not_of("0123456789"), std::string::npos) << answer;
    const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
    HObject* inner = GetDatabaseInner(did, 0);
    EXPECT_EQ(CountRecords(inner), 2100);
    // This checks the order along with the count: had the numbering broken off after 1500, the
    // last text found would be "row 1500".
    EXPECT_EQ(TextsOf(inner, FieldsOf(inner)[0]->GetID()).back(), "row 2100");
    EXPECT_EQ(TextOf(GetDatabase(did), "Name"), "Many");
}

// A refused CSV form leaves no entry and no store file behind; the saved
// file stays for another try.
TEST_F(HDBDatabaseCommandCreateTest, ARefusedCSVFormLeavesNoDatabaseBehind)
{
    const std::string key = NewKey();
    const std::string path = WriteDraftCSV(key, "utf-8", {{"a", "1"}});
    // The key is made while the second user acts, so for the owner it is well formed but someone
    // else's. The table expects the same code 101 for it as for an empty or a malformed key.
    As(second);
    const std::string theirs = NewKey();
    As(owner);
    const Parameters good = Form("Prices", {{"String", "Name"}, {"Number", "Amount"}});
    // A folder only the second user may create in.
    HDBFolder* closed = NewFolder("Closed");
    Entry(Grant(closed, 0), second, HDBBaseAccess::kAll);
    Parameters inClosed = good;
    inClosed[0] = {"ID", std::to_string(closed->GetID())};
    // With a CSV upload a form without columns answers 13762, where the plain form answers 13706.
    Parameters noColumns = good;
    for (auto& parameter : noColumns)
        if (parameter.first == "Cols")
            parameter.second = "0";
    // Each row differs from the final, accepted call in one point: the post, the folder, the
    // column count or the key. The file is the same throughout and has to survive every refusal.
    const struct {
        Parameters form;
        std::string key;
        bool formPost;
        const char* expected;
    } cases[] = {
        {good, key, false, "code 14011"},
        {inClosed, key, true, "code 13790"},
        {noColumns, key, true, "code 13762"},
        {good, "", true, "code 101"},
        {good, "../../etc", true, "code 101"},
        {good, theirs, true, "code 101"},
    };
    for (const auto& one : cases) {
        const std::set<uint32_t> before = CatalogueIDs();
        Request(CSVForm(one.form, one.key, "0", "UTF-8"));
        system.formPost = one.formPost;
        system.actions.actions.clear();
        EXPECT_EQ(Call("Add"), one.expected) << one.key;
        EXPECT_EQ(CatalogueIDs(), before) << one.expected;
        EXPECT_EQ(StoreFilesOnDisk(), before) << one.expected;
        EXPECT_TRUE(system.actions.actions.empty()) << one.expected;
        EXPECT_TRUE(fs::exists(path)) << one.expected;
    }
    // The same key and file are now accepted, which shows that the refusals came from the varied
    // points and that none of them used up the draft.
    system.formPost = true;
    Request(CSVForm(good, key, "0", "UTF-8"));
    EXPECT_EQ(Call("Add").find("code"), std::string::npos);
}

TEST_F(HDBDatabaseCommandCreateTest, TheTaskWizardMakesATaskDatabaseOfTheNamedColumns)
{
    Parameters form = Form("Tasks", {{"String", "Subject"}, {"Select", "State"}, {"User", "Who"}, {"Date", "Due"}});
    // "Fix" plus a column number gives that column its role in the task, whatever the column is
    // called: column 2 is named "State" and serves as "Status". The status lists mix line endings
    // and hold blank lines; they must come out as "Open", "Doing" and "Done" alone.
    form.insert(form.end(), {{"Fix1", "Subject"},
                             {"Fix2", "Status"},
                             {"Fix3", "Worker"},
                             {"Fix4", "Deadline"},
                             {"TaskWizard", "1"},
                             {"UID", std::to_string(owner->GetID())},
                             {"StatusWorking", "Open\r\nDoing\n\n"},
                             {"StatusDone", "\nDone\r\n"}});
    Request(form);
    const std::string answer = Call("Add");
    ASSERT_EQ(answer.find("code"), std::string::npos) << answer;
    const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
    EXPECT_EQ(GetDatabase(did)->GetProperty("Task")->GetInt(), 1);
    HObject* inner = GetDatabaseInner(did, 0);
    const std::vector<HObject*> fields = FieldsOf(inner);
    ASSERT_EQ(fields.size(), 4u);
    auto* root = dynamic_cast<HTarget*>(inner->GetObject("TaskRoot"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetRelation("SubjectField"), fields[0]);
    EXPECT_EQ(root->GetRelation("StatusField"), fields[1]);
    EXPECT_EQ(root->GetRelation("WorkerField"), fields[2]);
    EXPECT_EQ(root->GetRelation("DeadlineField"), fields[3]);
    // No column was given the starting role, so the relation stays empty and no field is made up
    // for it.
    EXPECT_EQ(root->GetRelation("StartingField"), nullptr);
    // A new record starts with the first of the working statuses.
    EXPECT_EQ(TextOf(fields[1], "Default"), "Open");
    // The flow runs through the working statuses to the first done one.
    const struct {
        const char* status;
        const char* next;
    } flow[] = {{"Open", "Doing"}, {"Doing", "Done"}, {"Done", ""}};
    // "Open" leads to "Doing" and "Doing" to "Done". "Done" has no next status, and that ends the
    // flow.
    for (const auto& step : flow) {
        HObject* entry = FindStatusEntry(GetStatusMap(root), step.status);
        ASSERT_NE(entry, nullptr) << step.status;
        EXPECT_EQ(TextOf(entry, "DefaultNextStatus"), step.next) << step.status;
    }
    // The worker, status and deadline fields are indexed for the lists.
    for (size_t i : {1u, 2u, 3u})
        EXPECT_NE(fields[i]->GetObject("Index"), nullptr) << i;
    const uint32_t status = fields[1]->GetID();
    const uint32_t worker = fields[2]->GetID();

    // The query of one's own records; where the resources have no text,
    // the key names what the wizard makes.
    std::vector<HObject*> queries = Members(inner->GetObject("Queries"));
    ASSERT_EQ(queries.size(), 1u);
    // The name is the resource key without its "CustomApp." part, since ResourceHost has no text
    // for it.
    EXPECT_EQ(TextOf(queries[0], "Name"), "LimiterMyCreatedRecords");
    std::vector<HObject*> conditions = Members(queries[0]->GetObject("Conditions"));
    ASSERT_EQ(conditions.size(), 1u);
    // The condition names the record's creator by a word, not by a field ID, and "Login" makes it
    // compare with whoever is logged in. One stored query thus serves every user.
    EXPECT_EQ(TextOf(conditions[0], "FID"), "Creater");
    EXPECT_EQ(TextOf(conditions[0], "Expr"), "EQ");
    EXPECT_EQ(conditions[0]->GetProperty("Login")->GetInt(), 1);

    std::vector<HObject*> graphs = Members(inner->GetObject("Graphs"));
    ASSERT_EQ(graphs.size(), 3u);
    // The two bar graphs use the same fields in opposite order. The pivot has the worker as its
    // one group and the status across; 0 stands for no cross field.
    const struct {
        const char* name;
        const char* type;
        std::vector<uint32_t> groups;
        uint32_t cross;
    } expectedGraphs[] = {
        {"Tasks by status", "bar", {status, worker}, 0},
        {"CountByWorker", "bar", {worker, status}, 0},
        {"CountByWorkerAndStatus", "pivot", {worker}, status},
    };
    for (size_t i = 0; i < graphs.size(); ++i) {
        auto* graph = dynamic_cast<HDBGraph*>(graphs[i]);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetName(), expectedGraphs[i].name);
        EXPECT_STREQ(graph->GetType(), expectedGraphs[i].type);
        ASSERT_EQ(graph->GetGroupFIDCount(), static_cast<int32_t>(expectedGraphs[i].groups.size()));
        for (size_t g = 0; g < expectedGraphs[i].groups.size(); ++g)
            EXPECT_EQ(graph->GetGroupFID(static_cast<int32_t>(g)).GetDWord(), expectedGraphs[i].groups[g]);
        EXPECT_EQ(graph->GetCFID().GetDWord(), expectedGraphs[i].cross);
        EXPECT_EQ(graph->GetSID(), "SID");
        EXPECT_EQ(graph->GetTotalingTypeCount(), 1);
    }
    EXPECT_STREQ(dynamic_cast<HDBGraph*>(graphs[0])->GetStackType(), "normal");

    HObject* notification = inner->GetObject("Notification");
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetProperty("Exec")->GetInt(), 1);
    std::vector<HObject*> notices = Members(notification->GetObject("Conditions"));
    ASSERT_EQ(notices.size(), 3u);
    // The types are compared by position, so the order in which the wizard adds the conditions is
    // part of the check.
    const int32_t types[] = {11, 2, 10};
    for (size_t i = 0; i < notices.size(); ++i) {
        auto* notice = dynamic_cast<HDBNotificationCondition*>(notices[i]);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->GetProperty("Type")->GetInt(), types[i]);
        EXPECT_EQ(notice->GetSubject(), "Task changed");
        EXPECT_EQ(notice->GetProperty("Worker")->GetInt(), 1);
        ASSERT_EQ(notice->GetInternalUIDs()->GetCount(), 1);
        // The recipient is no fixed user but a reference to a field: "F" followed by the field's
        // ID, so a worker field with the ID 3 gives "F3". The notice goes to whoever the record
        // names.
        EXPECT_STREQ(notice->GetInternalUIDs()->GetAt(0)->GetString(), ("F" + std::to_string(worker)).c_str());
        // The field IDs are copied into a plain vector to compare content and order in one step:
        // all four columns, in the order of the form.
        std::vector<uint32_t> listed;
        for (int32_t f = 0; f < notice->GetFIDs()->GetCount(); ++f)
            listed.push_back(notice->GetFIDs()->GetAt(f)->GetDWord());
        EXPECT_EQ(listed, (std::vector<uint32_t>{fields[0]->GetID(), status, worker, fields[3]->GetID()}));
    }

    // Without a worker column nothing is left behind.
    const std::set<uint32_t> before = CatalogueIDs();
    Parameters noWorker = form;
    for (auto& parameter : noWorker) {
        if (parameter.first == "Name1")
            parameter.second = "Subject2";
        if (parameter.first == "Fix3")
            parameter.second = "";
    }
    // "Tasks" was taken by the first half of the test, so a new name keeps a name clash from being
    // the reason for the refusal. Index 1 is where Form puts the name.
    noWorker[1] = {"Name", "Tasks 2"};
    Request(noWorker);
    EXPECT_EQ(Call("Add"), "code 10204");
    EXPECT_EQ(CatalogueIDs(), before);
    EXPECT_EQ(StoreFilesOnDisk(), before);
}

TEST_F(HDBDatabaseCommandCreateTest, AddByTemplateMakesTheDatabaseOfAStoredTemplate)
{
    const uint32_t source = CreateDatabaseNamed("Orders");
    Entry(Grant(GetDatabase(source), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    AddField(GetDatabaseInner(source, 0), "Item", "String");
    CommitRequest();
    // No template has been made at this point, so the request cannot find one.
    Request({{"TID", "1"}, {"PID", "0"}, {"Name", "From template"}});
    EXPECT_EQ(Call("AddByTemplate"), "code 501");
    HDBTemplate* made = GetTemplates()->CreateFromDatabase(source, "Order form", "memo", "");
    const uint32_t tid = made->GetID();
    CommitRequest();
    // One thing is wrong in each request: the template, the name (already used by the source
    // database) or the parent folder. An unknown template and an unknown folder give the same
    // code.
    const struct {
        Parameters request;
        const char* expected;
    } refusals[] = {
        {{{"TID", "99999"}, {"PID", "0"}, {"Name", "From template"}}, "code 501"},
        {{{"TID", std::to_string(tid)}, {"PID", "0"}, {"Name", "Orders"}}, "code 13701"},
        {{{"TID", std::to_string(tid)}, {"PID", "99999"}, {"Name", "From template"}}, "code 501"},
    };
    for (const auto& one : refusals) {
        const std::set<uint32_t> before = CatalogueIDs();
        Request(one.request);
        EXPECT_EQ(Call("AddByTemplate"), one.expected);
        EXPECT_EQ(CatalogueIDs(), before);
    }
    // The same request is sent twice, first refused for want of a post and then accepted, so
    // nothing else can explain the difference.
    Request({{"TID", std::to_string(tid)}, {"PID", "0"}, {"Name", "From template"}, {"Memo", "new"}});
    system.formPost = false;
    EXPECT_EQ(Call("AddByTemplate"), "code 14011");
    system.formPost = true;
    const std::string answer = Call("AddByTemplate");
    ASSERT_EQ(answer.find("code"), std::string::npos) << answer;
    const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
    EXPECT_EQ(TextOf(GetDatabase(did), "Name"), "From template");
    // The memo of the new database comes from the request and not from the "memo" given to the
    // template.
    EXPECT_EQ(TextOf(GetDatabaseInner(did, 0), "Memo"), "new");
    EXPECT_EQ(FieldsOf(GetDatabaseInner(did, 0)).size(), 1u);
    CommitRequest();

    // A template whose store is no store any more.
    made = GetTemplates()->GetTemplate(tid);
    // The template has to let go of its inner object before the file is overwritten; otherwise the
    // next use could answer from what is already loaded and never meet the damaged file.
    made->ResetInner();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the command reads the file.
    std::ofstream(StoreFile(tid), std::ios::trunc) << "not a store";
    const std::set<uint32_t> before = CatalogueIDs();
    Request({{"TID", std::to_string(tid)}, {"PID", "0"}, {"Name", "Again"}});
    EXPECT_EQ(Call("AddByTemplate"), "code 13987");
    EXPECT_EQ(CatalogueIDs(), before);
}

TEST_F(HDBDatabaseCommandCreateTest, ImportDBMTakesOnlyDatabaseFilesAndAKey)
{
    const std::string store = MakeStore(scratch / "export.dbmx", "Imported", "other");
    const std::string key = NewKey();
    // The key is good but nothing has been uploaded yet, which has its own code.
    EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "code 10302");
    // The last extension decides, in upper or lower case: "orders.dbmx.txt" is refused and
    // "orders.DBMX" is taken. The content is the same good store each time, so the refusals rest
    // on the name or the key alone.
    const struct {
        const char* fileName;
        const char* key;
        const char* expected;
    } cases[] = {
        {"orders.csv", key.c_str(), "code 13760"},
        {"orders", key.c_str(), "code 13760"},
        {"orders.dbmx.txt", key.c_str(), "code 13760"},
        {"orders.dbmx", "", "code 101"},
        {"orders.dbmx", "9nokey", "code 101"},
        {"orders.DBMX", key.c_str(), "0"},
    };
    for (const auto& one : cases) {
        Upload(one.fileName, store);
        EXPECT_EQ(Call("ImportDBM", {Text(one.key)}), one.expected) << one.fileName << " " << one.key;
    }
    // Not a store.
    const std::string junk = scratch / "junk.dbmx";
    std::ofstream(junk) << "not a store at all";
    Upload("junk.dbmx", junk);
    // The name passes here and the content does not: the refusal comes from opening the file.
    EXPECT_EQ(Call("ImportDBM", {Text(NewKey().c_str())}), "code 13987");
}

TEST_F(HDBDatabaseCommandCreateTest, APackedDatabaseOfThisInstallationIsUnpackedCheckedAndImported)
{
    system.installationID = "this-installation";
    // The prepared answer is "1" only when the store's ID equals the installation's. An empty ID
    // counts as foreign and gives "0", yet such a store can still be imported.
    const struct {
        const char* systemID;
        const char* fileName;
        bool streamed;
        const char* prepared;
    } cases[] = {
        {"this-installation", "orders.dbmz", true, "1"},
        {"this-installation", "ORDERS.DBMZ", true, "1"},
        {"other", "orders.dbmz", true, "0"},
        {"", "orders.dbmz", true, "0"},
        // An archive written with its sizes in the local headers is none
        // of ours.
        {"this-installation", "orders.dbmz", false, "code 13980"},
    };
    // Counts the cases that reached the import, so the loop cannot pass by skipping them. Four of
    // the five do; the seekable archive is refused.
    int imported = 0;
    for (const auto& one : cases) {
        const std::string store = MakeStore(scratch / "packed.dbmx", "Packed", one.systemID);
        Upload(one.fileName, Zip(store, one.streamed));
        const std::string key = NewKey();
        EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), one.prepared) << one.systemID << " " << one.fileName;
        if (std::string(one.prepared).find("code") != std::string::npos)
            continue;
        HBasicString<> path;
        ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
        // For a packed upload the draft path is a folder with the store as "data.dbmx" inside,
        // whereas a plain store file lies at the draft path itself. "AddDBM" is called with the
        // key alone and has to cope with both.
        EXPECT_TRUE(fs::is_directory(path.GetText()));
        EXPECT_TRUE(fs::exists(std::string(path.GetText()) + "/data.dbmx"));
        Request({{"ID", "0"}});
        const std::string answer = Call("AddDBM", {Text(key.c_str())});
        ASSERT_EQ(answer.find("code"), std::string::npos) << answer;
        ++imported;
        const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
        // The rounds import stores of one name into the same folder, so just the beginning of the
        // name is compared: rfind with position 0 answers 0 when the text starts with "Packed".
        EXPECT_EQ(TextOf(GetDatabase(did), "Name").rfind("Packed", 0), 0u);
    }
    EXPECT_EQ(imported, 4);
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

TEST_F(HDBDatabaseCommandCreateTest, AddDBMImportsAPreparedStoreIntoTheFolder)
{
    HDBFolder* sales = NewFolder("Sales");
    const uint32_t salesID = sales->GetID();
    const std::string key = NewKey();
    Request({{"ID", std::to_string(salesID)}});
    // An empty key is refused as a key, with 101. A proper key with no draft behind it gets as far
    // as the store and fails with 13987.
    EXPECT_EQ(Call("AddDBM", {Text("")}), "code 101");
    // Nothing prepared under the key.
    EXPECT_EQ(Call("AddDBM", {Text(key.c_str())}), "code 13987");
    Upload("orders.dbmx", MakeStore(scratch / "export.dbmx", "Imported", "other"));
    EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "0");
    // The refused call must leave the draft in place, because the same key is used again for the
    // import that succeeds.
    system.formPost = false;
    const std::set<uint32_t> before = CatalogueIDs();
    EXPECT_EQ(Call("AddDBM", {Text(key.c_str())}), "code 14011");
    EXPECT_EQ(CatalogueIDs(), before);
    system.formPost = true;
    const std::string answer = Call("AddDBM", {Text(key.c_str())});
    ASSERT_EQ(answer.find("code"), std::string::npos) << answer;
    const uint32_t did = static_cast<uint32_t>(std::stoul(answer));
    EXPECT_EQ(TextOf(GetDatabase(did), "Name"), "Imported");
    EXPECT_EQ(GetDatabase(did)->GetRelation("Parent")->GetID(), salesID);
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

// Importing a database file makes a database: without the right to create
// one (a user the creation rights leave out, a guest), "AddDBM" changes no
// store; the prepared draft stays for a later try.
TEST_F(HDBDatabaseCommandCreateTest, AddDBMNeedsTheRightToCreateADatabase)
{
    As(owner);
    // The admin flag is raised just for changing the creation rights and lowered again, so that
    // the calls below are judged by those rights and not by the flag.
    system.admin = true;
    // The last argument decides in this test: everyone is entered with false and the owner by his
    // own ID with true. The second user has no entry of his own yet and falls under "All".
    SetCreateAccessEntry("All", true, false);
    SetCreateAccessEntry(std::to_string(owner->GetID()).c_str(), true, true);
    system.admin = false;
    const std::string store = MakeStore(scratch / "export.dbmx", "Imported", "other");
    struct Actor {
        const char* who;
        HTarget* user;
    };
    // A null user stands for the guest.
    for (const Actor& actor : {Actor{"second", second}, Actor{"guest", nullptr}}) {
        As(actor.user);
        // Made after the change of user, as a key is tied to the user who acts. Preparing the
        // upload is allowed to both actors; the right is asked for at "AddDBM".
        const std::string key = NewKey();
        Upload("orders.dbmx", store);
        ASSERT_EQ(Call("ImportDBM", {Text(key.c_str())}), "0") << actor.who;
        const std::set<uint32_t> before = CatalogueIDs();
        Request({{"ID", "0"}});
        EXPECT_EQ(Call("AddDBM", {Text(key.c_str())}), "code 13794") << actor.who;
        EXPECT_EQ(CatalogueIDs(), before) << actor.who;
        EXPECT_EQ(StoreFilesOnDisk(), before) << actor.who;
        EXPECT_TRUE(fs::exists(DraftPathOf(key))) << actor.who;
    }
    // With the right, the same user imports it.
    As(owner);
    system.admin = true;
    // The entry for his own ID now outweighs the one for "All", which still says false. Nothing
    // else changes for the second user.
    SetCreateAccessEntry(std::to_string(second->GetID()).c_str(), true, true);
    system.admin = false;
    As(second);
    const std::string key = NewKey();
    Upload("orders.dbmx", store);
    ASSERT_EQ(Call("ImportDBM", {Text(key.c_str())}), "0");
    Request({{"ID", "0"}});
    const std::string answer = Call("AddDBM", {Text(key.c_str())});
    EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
}

TEST_F(HDBDatabaseCommandCreateTest, ABlockFormatStoreIsConvertedBeforeItIsImported)
{
    const std::string old = scratch / "old.odb";
    {
        // The inner block destroys the store object before the file is uploaded, so that the copy
        // is taken from a file nobody holds open.
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        HDatabaseException error(0);
        ASSERT_TRUE(store.Create(old.c_str(), 3, &error)) << error.GetCause();
        auto* inner = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        // The root of a block store is an object of its own, and the database is tied to it
        // through that object rather than through the store as in MakeStore.
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Database", inner), 1);
        inner->SetProperty("Name", "From the old format");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close());
    }
    const std::string key = NewKey();
    Upload("old.dbm", old);
    EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "0");
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
    // During the conversion the upload is set aside under the draft's name plus ".odb". It must
    // not outlive a successful run.
    EXPECT_FALSE(fs::exists(std::string(path.GetText()) + ".odb")) << "the file set aside goes";
    Request({{"ID", "0"}});
    const std::string answer = Call("AddDBM", {Text(key.c_str())});
    ASSERT_EQ(answer.find("code"), std::string::npos) << answer;
    EXPECT_EQ(TextOf(GetDatabase(static_cast<uint32_t>(std::stoul(answer))), "Name"), "From the old format");

    // A file of neither format does not convert.
    const std::string junk = scratch / "junk.dbm";
    // The text fills 4096 bytes. Unlike junk under the name ".dbmx", which answers 13987, this one
    // goes to the conversion first and fails there with 401.
    std::ofstream(junk) << std::string(4096, 'x');
    Upload("junk.dbm", junk);
    EXPECT_EQ(Call("ImportDBM", {Text(NewKey().c_str())}), "code 401");
}


// A database file holds the database application's objects only: a store
// that carries a user, a mail, a schedule event or an object of a class
// nobody knows is no database file, whether uploaded alone or packed, and
// nothing of it is kept.
TEST_F(HDBDatabaseCommandCreateTest, AnUploadedStoreWithObjectsOfOtherApplicationsIsRefused)
{
    // The classes must be registered before MakeStoreHolding can create their objects. It also
    // makes the test stricter: a class known to this process is still refused in a database file.
    RegisterMailClasses();
    RegisterScheduleClasses();
    system.installationID = "this-installation";
    const char* foreign[] = {HUser::kClassName, HMail::kClassName, HCalendarEvent::kClassName, "Objekt"};
    for (const char* className : foreign) {
        for (const bool packed : {false, true}) {
            // The store is written anew in each round, with the same path and another class
            // inside.
            const std::string store = MakeStoreHolding(scratch / "mixed.dbmx", className);
            Upload(packed ? "mixed.dbmz" : "mixed.dbmx", packed ? Zip(store, true) : store);
            const std::set<uint32_t> before = CatalogueIDs();
            const std::string key = NewKey();
            EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "code 13987") << className << " " << packed;
            const std::string draft = DraftPathOf(key);
            EXPECT_FALSE(fs::exists(draft)) << className << " " << packed;
            // These are the names beside the draft under which a conversion or an open SQLite
            // store may leave files; the draft being gone is not enough.
            for (const char* aside : {".odbx", ".odb", "-journal"})
                EXPECT_FALSE(fs::exists(draft + aside)) << className << " " << aside;
            // Placed under a key by other means, it is refused by "AddDBM" too.
            fs::copy_file(store, draft, fs::copy_options::overwrite_existing);
            Request({{"ID", "0"}});
            EXPECT_EQ(Call("AddDBM", {Text(key.c_str())}), "code 13987") << className;
            EXPECT_EQ(CatalogueIDs(), before);
            EXPECT_EQ(StoreFilesOnDisk(), before);
            // The file was put there by the test itself, so the test clears it away before the
            // next round.
            fs::remove(draft);
        }
    }
    // A file of the older block format is judged once converted.
    {
        const std::string old = scratch / "mixed.odb";
        std::filesystem::remove(old);
        HOdbDatabase block(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(block.Create(old.c_str(), 3, nullptr));
        auto* inner = dynamic_cast<HTarget*>(block.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(block.GetRoot())->SetObject("Database", inner), 1);
        ASSERT_EQ(inner->SetObject("Extra", block.CreateObject(HUser::kClassName)), 1);
        ASSERT_TRUE(block.Commit(1) && block.Close());
        Upload("mixed.dbm", old);
        const std::set<uint32_t> before = CatalogueIDs();
        const std::string key = NewKey();
        EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "code 13987");
        const std::string draft = DraftPathOf(key);
        // The empty suffix checks the draft itself, the others the files next to it. The
        // conversion has run by the time the store is refused, so both the old and the converted
        // file have to go.
        for (const char* left : {"", ".odb", ".odbx", "-journal"})
            EXPECT_FALSE(fs::exists(draft + left)) << left;
        EXPECT_EQ(CatalogueIDs(), before);
    }
    // The classes of the application itself pass.
    const std::string store = MakeStoreHolding(scratch / "own.dbmx", HDBFields::kClassName);
    // The counterpart to the refusals: the same kind of store with an extra object is accepted
    // when the class is one of the database application's.
    Upload("own.dbmx", store);
    const std::string key = NewKey();
    EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), "0");
    Request({{"ID", "0"}});
    const std::string answer = Call("AddDBM", {Text(key.c_str())});
    EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
}

// Entry names of an uploaded archive are outside input: an entry that
// climbs out of the draft ("../", an absolute name, ".." inside), one whose
// name is too long, or one that would go through a link is refused with
// 13981 and the draft goes; a link entry alone becomes a plain file inside
// the draft. Nothing appears anywhere else. The archives are written by
// Python's zipfile as a streaming writer writes them.
TEST_F(HDBDatabaseCommandCreateTest, AHostileArchiveWritesNothingOutsideItsDraft)
{
    const std::string store = MakeStore(scratch / "packed.dbmx", "Packed", "other");
    const std::string outside = scratch / "x-target";
    fs::create_directories(outside);
    // "link-through" makes two entries, a link to the outside folder and then a file below that
    // link's name. The name with 300 letters is longer than the 255 bytes common file systems
    // allow for one name. "Files/../../x-middle" starts inside the draft and leaves it halfway.
    const struct {
        const char* kind;
        std::string name;
        const char* expected;
    } cases[] = {
        {"file", "../x-up", "code 13981"},
        {"file", "../../../x-up", "code 13981"},
        {"file", scratch / "x-absolute", "code 13981"},
        {"file", "Files/../../x-middle", "code 13981"},
        {"file", "Files/" + std::string(300, 'x'), "code 13981"},
        {"link-through", "Files/x-link", "code 13981"},
        {"link", "Files/x-link", "0"},
    };
    for (const auto& one : cases) {
        const std::string kind = one.kind;
        // For a link entry the text is the target the link points to, for a plain entry the
        // content of the file.
        const auto entry = [](const std::string& name, const std::string& text, bool link) {
            return picojson::value(picojson::object{
                {"name", picojson::value(name)}, {"text", picojson::value(text)}, {"link", picojson::value(link)}});
        };
        picojson::array hostile{entry(one.name, kind == "file" ? "outside" : outside, kind != "file")};
        if (kind == "link-through")
            hostile.push_back(entry(one.name + "/x-through", "through the link", false));
        const std::string archive = Zip(store, true, hostile);
        Upload("hostile.dbmz", archive);
        fs::remove(archive);
        const std::string key = NewKey();
        // The draft folder is made before the first listing, so that its creation does not count
        // as something the import added.
        ASSERT_TRUE(HDBDraftKey(key.c_str()).CreateFolder());
        const std::set<std::string> before = EveryPath();
        EXPECT_EQ(Call("ImportDBM", {Text(key.c_str())}), one.expected) << one.name;
        const std::string draft = DraftPathOf(key);
        std::set<std::string> added;
        for (const std::string& path : EveryPath()) {
            // What lies below the draft path is allowed, and so is a neighbour whose name begins
            // with it, such as the draft's name plus ".odb". Anything else that was not there
            // before is reported by its path.
            if (!before.count(path) && path.rfind(draft, 0) != 0)
                added.insert(path);
        }
        EXPECT_EQ(added, std::set<std::string>{}) << one.name;
        // A file written through the link would land here. This check does not depend on how the
        // listing treats links.
        EXPECT_TRUE(fs::is_empty(outside)) << one.name;
        if (std::string(one.expected) != "0") {
            EXPECT_FALSE(fs::exists(draft)) << one.name;
            continue;
        }
        // symlink_status looks at the entry itself. Asking for the plain status would follow a
        // link and could report its target as a regular file.
        const fs::path link = fs::path(draft) / "Files/x-link";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link))) << "a link entry is no link";
    }
}

// The three users differ in their rights on one database: without an edit entry the answer is
// 13776, as a guest 10102, and the owner with full edit access gets the null answer. The request
// stays the same for all of them.
TEST_F(HDBDatabaseCommandCreateTest, OptimizeCompactsTheStoreAndNotesWhen)
{
    const uint32_t did = CreateDatabaseNamed("Orders");
    Entry(Grant(GetDatabase(did), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    CommitRequest();
    Request({{"DID", std::to_string(did)}});
    As(second);
    EXPECT_EQ(Call("Optimize"), "code 13776");
    As(nullptr);
    EXPECT_EQ(Call("Optimize"), "code 10102");
    As(owner);
    EXPECT_EQ(Call("Optimize"), "(null)");
    // The inner object is fetched again after the call, so the time is read from the store as it
    // stands after the optimizing.
    EXPECT_EQ(GetDatabaseInner(did, 0)->GetProperty("LastOptimize")->GetTag(), HValue::kTimeStamp);
    Request({{"DID", "99999"}});
    EXPECT_EQ(Call("Optimize"), "code 501");
}

} // namespace
