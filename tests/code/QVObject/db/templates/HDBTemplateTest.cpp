// Templates against real store files in the data folder: what a template
// made from a database keeps and loses (and that the database keeps all of
// its own), the copy taken while another connection writes, imports of
// exported templates and of database files, databases made from templates,
// the names, and who may do what. Python's sqlite3 module reads the files
// as a reader we did not write.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ValueMakers.h"
#include "db/StoreIntegrity.h"
#include "db/templates/DBTemplateTestSupport.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"
#include "PythonReference.h"

namespace {

namespace fs = std::filesystem;

// The code an action raises, as a tools exception or a bare integer; 0 for none.
template <class Action>
int Code(Action action)
{
    // Exceptions of other types pass through to gtest and fail the test, so a result of 0 means
    // that the action returned normally.
    try {
        action();
    } catch (const HToolsException& error) {
        return error.GetCode();
    } catch (int code) {
        return code;
    }
    return 0;
}

// The script stands in double quotes and the path in single quotes on the shell's command line, so
// the path must hold no single quote. Error output is merged into the result, which makes a Python
// traceback show up in the failed comparison.
std::string Python(const std::string& script, const std::string& path)
{
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1";
    return CommandOutput(command);
}

// A text that is not set and an empty one both come back as "". Where a test must tell them apart
// it asks the property for its tag, which is 0 when nothing is set.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Gives each test one committed database in which nearly everything has a part to play: things a
// template must lose, things it must keep, and things that go only when a database is made from
// the template. The tests call FromSource(), commit the request and then read the resulting store
// through Reopen() or Python, so that they judge what is on disk and not what is in memory.
class DBTemplateTest : public DBTemplateFilesTest {
protected:
    void SetUp() override
    {
        DBTemplateFilesTest::SetUp();
        source = CreateDatabaseNamed("Orders");
        // The owner gets full rights on the source. WhoMayChangeTemplates depends on it: its last
        // CreateFromDatabase succeeds as the owner before the administrator flag is set.
        Entry(Grant(GetDatabase(source), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        HObject* inner = GetDatabaseInner(source, 0);
        inner->SetProperty("Name", "Orders");
        item = AddField(inner, "Item", "String")->GetID();
        // Two records, so that the record count of 0 in a template can only come from emptying the
        // copy.
        for (const char* text : {"apple", "pear"})
            NewRecordInDatabase(inner, 0)->SetValue(item, TextValue(text));
        HDatabase* store = InterfaceOf<HPersist>(inner)->GetStore();
        // The first three must be gone from a template. "Notification" stays, even in a database
        // made from the template.
        for (const char* child : {"CreatorIndex", "Design", "MailRecord", "Notification"})
            static_cast<HTarget*>(inner)->SetObject(child, store->CreateObject("Object"));
        // The reminder settings sit one level deeper because they are treated apart from their
        // parent: they reach a new database in the hosted edition alone, while "Notification"
        // itself comes along in both.
        static_cast<HTarget*>(inner->GetObject("Notification"))->SetObject("Remind", store->CreateObject("Object"));
        worker = AddField(inner, "Worker", "User")->GetID();
        const uint32_t status = AddField(inner, "Status", "Select")->GetID();
        // The fields must exist before this call, which takes their ids. The workers are set after
        // it, and FindTaskRoot() further down needs the task root that it leaves behind.
        SetupTasks(source, {worker, status, item, 0, 0}, false);
        SetTaskWorkers(source, {second->GetID()});
        auto* tasks = static_cast<HTarget*>(FindTaskRoot(inner));
        // Both children hold traces of work done here. The tests expect "Activities" to be missing
        // from a template of this database, and "Users" from an imported one and from a database
        // made from a template.
        tasks->SetObject("Activities", store->CreateObject("Object"));
        tasks->SetObject("Users", store->CreateObject("Object"));
        HObject* customize = GetChildObject(inner, "Customize", IFACE_TARGET, "Object");
        auto* links = dynamic_cast<HContainerList*>(GetChildObject(customize, "Links", IFACE_COLLECTION, "List"));
        // One script link and one ordinary link. A database made from the template must keep
        // exactly the second, which shows that the list is filtered and not simply dropped.
        for (const char* url : {"javascript:alert(1)", "https://example.com/"}) {
            HObject* link = store->CreateObject("Object");
            links->Add(link);
            link->SetProperty("URL", url);
        }
        HDBField* home = AddField(inner, "Home", "URL");
        // A script address as a field's default value, the second place from which a new database
        // must not inherit one.
        home->SetProperty("Default", "javascript:alert(2)");
        // For a source with the id 7 this is files/DB/7/1 below the scratch folder. The photo in
        // it shows whether emptying the template's copy reaches out to the files of the source's
        // own records.
        recordFiles = scratch / ("files/DB/" + std::to_string(source) + "/1");
        fs::create_directories(recordFiles);
        std::ofstream(recordFiles + "/photo.jpg") << "jpeg";
        // Other connections and plain file copies see committed data only, and the tests read the
        // store in both ways.
        CommitRequest();
    }
    // Runs as the current user. A test that makes several templates must pass different names,
    // since a name already taken raises 13920. The new store counts as finished after the next
    // CommitRequest().
    HDBTemplate* FromSource(const char* name = "Order form")
    {
        return GetTemplates()->CreateFromDatabase(source, name, "memo", "<b>memo</b>");
    }
    // Comparing the two sets both ways finds a store file left without a catalogue entry as well
    // as an entry whose file is missing.
    void ExpectFilesMatchCatalogue() { EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs()); }

    // Ids are kept instead of pointers because they still find the same field in a reopened store
    // and in the copies made from it.
    uint32_t source = 0;
    uint32_t item = 0;
    uint32_t worker = 0;
    std::string recordFiles;
};

TEST_F(DBTemplateTest, ATemplateKeepsTheDesignWithoutRecordsOrWhatRanInTheDatabase)
{
    {
        // The count is taken from disk before the copy, and the block ends this connection before
        // the template is made.
        std::unique_ptr<HSQLiteDatabase> before = Reopen(source);
        ASSERT_EQ(CountRecords(before->GetObject("Database")), 2);
    }
    // The clock moves on by a minute, so the creation time expected below, kNow + 60, cannot be
    // one that was copied along from the source.
    system.requestTime = kNow + 60;
    HDBTemplate* made = FromSource();
    const uint32_t tid = made->GetID();
    EXPECT_EQ(Text(made, "Name"), "Order form");
    EXPECT_EQ(Text(made, "Memo"), "memo");
    CommitRequest();
    EXPECT_EQ(IntegrityInPython(StoreFile(tid)), "ok");
    std::unique_ptr<HSQLiteDatabase> reader = Reopen(tid);
    HObject* inner = reader->GetObject("Database");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetProperty("Template")->GetInt(), 1);
    EXPECT_EQ(Text(inner, "Name"), "Order form");
    EXPECT_EQ(Text(inner, "MemoHtml"), "<b>memo</b>");
    EXPECT_EQ(inner->GetProperty("RepairedCreateTimeIndex")->GetInt(), 1);
    EXPECT_EQ(inner->GetProperty("CTime")->GetTimeStamp(), kNow + 60);
    // The template belongs to the user who made it, here the owner.
    EXPECT_EQ(inner->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(CountRecords(inner), 0);
    for (const char* gone : {"CreatorIndex", "Design", "MailRecord"})
        EXPECT_EQ(inner->GetObject(gone), nullptr) << gone;
    // The task root itself must still be there, as it is dereferenced here; just its "Activities"
    // child is gone.
    EXPECT_EQ(inner->GetObject("TaskRoot")->GetObject("Activities"), nullptr);
    // Looking the field up by the source's id also checks that the copy keeps object ids, on which
    // references inside the store rest.
    EXPECT_NE(InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetByID(item), nullptr) << "the design stays";
    reader->Close(nullptr);

    // The database itself is as it was, its stored record files too.
    std::unique_ptr<HSQLiteDatabase> original = Reopen(source);
    EXPECT_EQ(CountRecords(original->GetObject("Database")), 2);
    EXPECT_NE(original->GetObject("Database")->GetObject("MailRecord"), nullptr);
    EXPECT_TRUE(fs::exists(recordFiles + "/photo.jpg")) << "emptying the copy must not take the source's files";
    original->Close(nullptr);
    ExpectFilesMatchCatalogue();
}

// Another connection holds a write transaction on the database's store: the
// copy is the last committed state, whole, and is taken without waiting for
// the writer.
TEST_F(DBTemplateTest, ACopyTakenWhileAnotherConnectionWritesIsTheCommittedState)
{
    // Nothing of our own may be pending on the store, because SQLite lets one connection write at
    // a time and BEGIN IMMEDIATE would fail.
    CommitRequest();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(StoreFile(source).c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read. A table this small
    // stays in the writer's page cache, so the file itself goes on holding the committed pages.
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; CREATE TABLE uncommitted(x); INSERT INTO uncommitted VALUES (1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The copy has to succeed with the transaction still open. The rollback comes later on this
    // same thread, so a copy that waited for the writer would wait in vain.
    HDBTemplate* made = FromSource();
    const uint32_t tid = made->GetID();
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    CommitRequest();
    EXPECT_EQ(IntegrityInPython(StoreFile(tid)), "ok");
    // The quotes pass through two layers: C++ turns \\\" into \", and the shell, inside its double
    // quotes, turns that into a plain quote for Python. A count of 0 in sqlite_master means that
    // the table did not get into the copy.
    EXPECT_EQ(Python("import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                     "\\\"select count(*) from sqlite_master where name='uncommitted'\\\").fetchone()[0])",
                     StoreFile(tid)),
              "0");
}

// A writer whose transaction outgrew its cache has written pages of its
// uncommitted state into the file itself and holds the file exclusively:
// the copy waits for the writer and takes the state that stayed, whole.
TEST_F(DBTemplateTest, ACopyWaitsForAWriterThatSpilledIntoTheFile)
{
    CommitRequest();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(StoreFile(source).c_str(), &writer), SQLITE_OK);
    // The cache holds five pages while 3000 rows of 1000 bytes make about 3 MB, so SQLite must
    // write changed pages to the file before any commit. For that it takes the exclusive lock,
    // which shuts out readers until the transaction ends.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA cache_size=5; BEGIN; CREATE TABLE big(x); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                           "INSERT INTO big SELECT randomblob(1000) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const char* countBig = "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("
                           "\\\"select count(*) from sqlite_master where name='big'\\\").fetchone()[0])";
    // The rollback needs a thread of its own because the main thread is held up inside
    // FromSource(). The 300 ms give the copy time to run into the lock first.
    std::thread rollback([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    });
    HDBTemplate* made = FromSource();
    // The thread uses the writer's handle, so it must have ended before the handle is closed.
    rollback.join();
    sqlite3_close(writer);
    const uint32_t tid = made->GetID();
    CommitRequest();
    EXPECT_EQ(IntegrityInPython(StoreFile(tid)), "ok");
    EXPECT_EQ(Python(countBig, StoreFile(tid)), "0");
}

TEST_F(DBTemplateTest, AskingForInnerReadFirstGivesTheSameReadOnlyRoot)
{
    // The template is made and committed first, so that the element fetched below has a finished
    // store file to open.
    const uint32_t tid = FromSource()->GetID();
    CommitRequest();
    HDBTemplate* element = GetTemplates()->GetTemplate(tid);
    ASSERT_NE(element, nullptr);
    HObject* read = element->GetObject("InnerRead");
    // Asking for "inner" after "InnerRead" must hand back the very same object, with the file
    // still in the read-only mode 1.
    EXPECT_EQ(element->GetObject("inner"), read);
    EXPECT_EQ(openModes[tid], 1);
    // The element lets go of its root before the file beneath it is closed, so that the changes
    // below start afresh.
    element->ResetInner();
    CloseFileOf(tid);
    // SetName() and SetMemo() raise 10104 for a user who is not the administrator.
    system.admin = true;
    element->SetName("Renamed");
    element->SetMemo("new memo", nullptr);
    EXPECT_EQ(openModes[tid], -1);
    // No request is committed here: CommitInner() alone has to bring the changes to disk, where
    // the new connection below looks for them.
    element->CommitInner();
    std::unique_ptr<HSQLiteDatabase> reader = Reopen(tid);
    EXPECT_EQ(Text(reader->GetObject("Database"), "Name"), "Renamed");
    EXPECT_EQ(Text(reader->GetObject("Database"), "Memo"), "new memo");
    // The template was made with "<b>memo</b>". Passing null for the HTML removes that text
    // instead of leaving it beside a new memo which it no longer matches.
    EXPECT_EQ(reader->GetObject("Database")->GetProperty("MemoHtml")->GetTag(), 0);
    EXPECT_EQ(Text(element, "Name"), "Renamed");
}

TEST_F(DBTemplateTest, NamesAreCheckedForUTF8AndUniqueness)
{
    const uint32_t tid = FromSource("Taken")->GetID();
    // "except" is the id of a template that may hold the name already, so that a template can be
    // saved under its own name. "taken" is free beside "Taken" because case counts, and the byte
    // \xff cannot occur in UTF-8.
    struct Case {
        const char* name;
        uint32_t except;
        int code;
    } cases[] = {
        {"Free", 0, 0},
        {"Taken", 0, 13920},
        {"Taken", tid, 0},
        {"taken", 0, 0},
        {"bad \xff name", 0, 10204},
    };
    // Each name is checked in both modes: with true a refusal raises the code, with false it
    // returns false and empties the name. Since the check may change its argument, each mode gets
    // a copy of its own.
    for (const Case& c : cases) {
        HBasicString<> name(c.name);
        EXPECT_EQ(Code([&] { CheckTemplateName(name, true, c.except); }), c.code) << c.name;
        HBasicString<> quiet(c.name);
        EXPECT_EQ(CheckTemplateName(quiet, false, c.except), c.code == 0) << c.name;
        EXPECT_EQ(std::string(quiet.GetText() ? quiet.GetText() : ""), c.code == 0 ? c.name : "") << c.name;
    }
    // Creating a template applies the same rule, not just the check when called by itself.
    EXPECT_EQ(Code([&] { FromSource("Taken"); }), 13920);
}

TEST_F(DBTemplateTest, AnImportedFileGetsAFreeNameAndLosesWhatNamesItsInstallation)
{
    system.admin = true;
    // The uploaded database is called "Orders". With that name and "Orders - 1" both taken, the
    // import has to count on to "Orders - 2".
    FromSource("Orders");
    FromSource("Orders - 1");
    CommitRequest();
    // A database file: its records go and it becomes a template.
    const std::string upload = scratch / "upload.dbmx";
    fs::copy_file(StoreFile(source), upload);
    HDBTemplate* imported = GetTemplates()->ImportTemplate(upload.c_str());
    EXPECT_EQ(Text(imported, "Name"), "Orders - 2");
    const uint32_t tid = imported->GetID();
    CommitRequest();
    std::unique_ptr<HSQLiteDatabase> reader = Reopen(tid);
    HObject* inner = reader->GetObject("Database");
    EXPECT_EQ(inner->GetProperty("Template")->GetInt(), 1);
    EXPECT_EQ(CountRecords(inner), 0);
    for (const char* gone : {"CreatorIndex", "Design", "MailRecord"})
        EXPECT_EQ(inner->GetObject(gone), nullptr) << gone;
    // The users belong to the installation the file came from, and their ids would mean other
    // people or nobody here.
    EXPECT_EQ(inner->GetObject("TaskRoot")->GetObject("Users"), nullptr);
    reader->Close(nullptr);
    EXPECT_TRUE(fs::exists(upload)) << "the upload is the caller's";
    ExpectFilesMatchCatalogue();

    // An exported template keeps its name when it is free.
    fs::copy_file(StoreFile(tid), scratch / "exported.dbmx");
    // The copied file still says "Orders - 2", a name held by the template it was copied from.
    // Renaming it inside the file gives it a free name, which the import must then leave as it is.
    std::unique_ptr<HSQLiteDatabase> writer = std::make_unique<HSQLiteDatabase>();
    ASSERT_TRUE(writer->Open((scratch / "exported.dbmx").c_str(), 2, nullptr, 1, nullptr));
    writer->GetObject("Database")->SetProperty("Name", "Exported");
    ASSERT_TRUE(writer->Commit(1));
    writer->Close(nullptr);
    EXPECT_EQ(Text(GetTemplates()->ImportTemplate((scratch / "exported.dbmx").c_str()), "Name"), "Exported");
}

TEST_F(DBTemplateTest, ADamagedOrForeignFileIsRefusedWithNothingLeft)
{
    system.admin = true;
    const std::string damaged = scratch / "damaged.dbmx";
    fs::copy_file(StoreFile(source), damaged);
    {
        // Opening for reading and writing keeps the rest of the file. The 4096 bytes go into the
        // middle, so the header at the front still looks like a proper store and the damage has to
        // be found further in.
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
        file << std::string(4096, '\x5a');
    }
    const std::string notDatabase = scratch / "other.dbmx";
    {
        // A sound store in every respect except that it has no "Database" object. It is therefore
        // refused with 501 and not with the 401 of an unreadable file.
        HSQLiteDatabase other;
        ASSERT_TRUE(other.Create(notDatabase.c_str(), 3, nullptr));
        other.SetObject("Mail", other.CreateObject("Object"));
        ASSERT_TRUE(other.Commit(1));
        other.Close(nullptr);
    }
    const std::string text = scratch / "text.dbmx";
    std::ofstream(text) << "not a store";
    // A whole database's store that also carries an object of a class no
    // database store holds (its record's class name rewritten on disk).
    const std::string foreign = scratch / "foreign.dbmx";
    fs::copy_file(StoreFile(source), foreign);
    AddObjectOfUnknownClass(foreign);
    struct Case {
        std::string path;
        int code;
    } cases[] = {{damaged, 401},  {notDatabase, 501}, {text, 401}, {scratch / "missing.dbmx", 401},
                 {foreign, 13987}};
    // Taken once, after the uploads are prepared, because each refused import must lead back to
    // this same state.
    const std::set<uint32_t> before = StoreFilesOnDisk();
    for (const Case& c : cases) {
        // The files and the list of templates are checked after every single import, so that a
        // leftover is reported with the path that caused it.
        EXPECT_EQ(Code([&] { GetTemplates()->ImportTemplate(c.path.c_str()); }), c.code) << c.path;
        EXPECT_EQ(StoreFilesOnDisk(), before) << c.path;
        EXPECT_EQ(InterfaceOf<HCollection>(GetTemplates())->GetCount(), 0) << c.path;
    }
}

TEST_F(DBTemplateTest, ADatabaseMadeFromATemplateIsANewDatabaseWithoutUnsafeLinks)
{
    HDBTemplate* made = FromSource();
    CommitRequest();
    // A folder of its own shows that the new database is placed where it was asked for, and serves
    // again below for the name that is already taken there.
    HDBFolder* sales = NewFolder("Sales");
    const uint32_t did = made->CreateDatabase(sales->GetID(), "New orders", "m", nullptr);
    EXPECT_EQ(Text(GetDatabase(did), "Name"), "New orders");
    EXPECT_EQ(GetDatabaseParentFolder(did), sales);
    CommitRequest();
    std::unique_ptr<HSQLiteDatabase> reader = Reopen(did);
    HObject* inner = reader->GetObject("Database");
    // The mark is removed altogether, not set to 0.
    EXPECT_EQ(inner->GetProperty("Template")->GetTag(), 0);
    EXPECT_EQ(Text(inner, "Name"), "New orders");
    EXPECT_EQ(CountRecords(inner), 0);
    EXPECT_FALSE(HasRemindSettings(inner)) << "the template's reminders do not come";
    EXPECT_NE(inner->GetObject("Notification"), nullptr) << "its other notification settings do";
    auto* links = InterfaceOf<HCollection>(inner->GetObject("Customize")->GetObject("Links"));
    // Must hold before going on, since the next line reads the first link.
    ASSERT_EQ(links->GetCount(), 1);
    EXPECT_EQ(Text(links->GetHead(), "URL"), "https://example.com/");
    // The source's "Home" field had a script address as its default; no field of the new database
    // may have a default left.
    for (HIterator* walk = InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetIterator(); walk->HasNext();)
        EXPECT_EQ(walk->GetNext()->GetProperty("Default")->GetTag(), 0);
    reader->Close(nullptr);
    ExpectFilesMatchCatalogue();

    // In order: a name already used in that folder, a name that is not UTF-8, and a folder that
    // does not exist. After each refusal the store files must still match the catalogue, so no
    // half-made database stays behind.
    struct Case {
        uint32_t folder;
        const char* name;
        int code;
    } refused[] = {{sales->GetID(), "New orders", 13701}, {0, "bad \xfe", 10204}, {424242, "x", 501}};
    for (const Case& c : refused) {
        EXPECT_EQ(Code([&] { made->CreateDatabase(c.folder, c.name, "", nullptr); }), c.code) << c.name;
        ExpectFilesMatchCatalogue();
    }
}

// The reminder list of the root "DB" and the task workers name databases of
// this installation: a database made from a template is listed by its own
// id in the hosted edition, and nowhere else; the template brings no
// workers along.
TEST_F(DBTemplateTest, ADatabaseMadeFromATemplateIsRegisteredAsItselfForRemindersAndTasks)
{
    // Goes from the second user's entry in the "TaskWorkers" map to the databases linked to it. A
    // user without an entry, or an entry without the relation, counts as not registered.
    const auto workerDatabases = [&](uint32_t did) {
        HObject* workers = GetDBRoot()->GetObject("TaskWorkers");
        HObject* entry = InterfaceOf<HMap>(workers)->Lookup(HValue().SetInt(static_cast<int32_t>(second->GetID())));
        auto* list = InterfaceOf<HCollection>(entry ? static_cast<HTarget*>(entry)->GetRelation("Databases", RELATION_MUTUAL_LIST, nullptr)
                                                    : nullptr);
        return list && list->ContainsID(did);
    };
    // Copies the ids in list order, so that the whole list can be compared before and after.
    const auto remindIDs = [] {
        std::vector<uint32_t> ids;
        for (HIterator* walk = InterfaceOf<HCollection>(GetRemindDBs())->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    };
    // Without this the later checks that the new database is not registered would pass even if
    // registration did not work at all.
    ASSERT_TRUE(workerDatabases(source));
    const struct {
        bool hosted;
        bool listed;
    } cases[] = {{false, false}, {true, true}};
    HDBTemplate* made = FromSource();
    const uint32_t tid = made->GetID();
    CommitRequest();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hosted ? "hosted" : "on premises");
        // No hook means on premises. The plus turns the lambda into a plain function pointer,
        // which the conditional needs to find a common type with nullptr.
        GetDBShellHooks().isCloudMode = c.hosted ? +[] { return true; } : nullptr;
        const std::vector<uint32_t> before = remindIDs();
        // The template is fetched again by its id in each round. The counter gives "Made 1" and
        // "Made 2", because the same name twice in one folder is refused.
        const uint32_t did =
            GetTemplates()->GetTemplate(tid)->CreateDatabase(0, ("Made " + std::to_string(++n)).c_str(), "", nullptr);
        CommitRequest();
        EXPECT_EQ(IsInRemindDBs(did), c.listed);
        EXPECT_EQ(HasRemindSettings(GetDatabaseInner(did, 0)), c.listed) << "reminders come only where listed";
        // If the list was 4, 9 and the new id is 12, the hosted round expects 4, 9, 12 and the
        // other round 4, 9. An entry brought along under the template's id would show up as a
        // difference.
        std::vector<uint32_t> expected = before;
        if (c.listed)
            expected.push_back(did);
        EXPECT_EQ(remindIDs(), expected) << "no other entry comes or goes";
        EXPECT_FALSE(IsInRemindDBs(tid)) << "the template is no database";

        // It is still a database with tasks; what it lacks are the people who work on them.
        EXPECT_EQ(GetDatabase(did)->GetProperty("Task")->GetInt(), 1);
        HObject* inner = GetDatabaseInner(did, 0);
        auto* field = dynamic_cast<HDBField*>(InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetByID(worker));
        ASSERT_NE(field, nullptr);
        auto* uids = InterfaceOf<HVector>(field->GetObject("UIDs"));
        // A missing list and an empty one both mean no workers.
        EXPECT_TRUE(!uids || uids->GetCount() == 0) << "the template's workers do not come";
        EXPECT_FALSE(workerDatabases(did));
        EXPECT_TRUE(workerDatabases(source)) << "the source keeps its workers";
        EXPECT_EQ(FindTaskRoot(inner)->GetObject("Users"), nullptr);
    }
}

TEST_F(DBTemplateTest, ARemovedTemplateLosesItsStoreOnlyWhenTheRequestCommits)
{
    const uint32_t tid = FromSource()->GetID();
    CommitRequest();
    system.admin = true;
    // The template disappears from the list at once, but its file stays until the commit, so a
    // request that does not get that far has not lost the store.
    GetTemplates()->RemoveTemplate(tid);
    EXPECT_EQ(GetTemplates()->GetTemplate(tid), nullptr);
    EXPECT_TRUE(fs::exists(StoreFile(tid)));
    CommitRequest();
    EXPECT_FALSE(fs::exists(StoreFile(tid)));
    // With the first removal committed, the id is unknown.
    EXPECT_EQ(Code([&] { GetTemplates()->RemoveTemplate(tid); }), 501);
}

// Template changes need the administrator, a template of a database the
// design right of that database; a refusal changes no store.
TEST_F(DBTemplateTest, WhoMayChangeTemplates)
{
    const uint32_t tid = FromSource()->GetID();
    CommitRequest();
    const std::string upload = scratch / "upload.dbmx";
    fs::copy_file(StoreFile(source), upload);
    HDBTemplate* element = GetTemplates()->GetTemplate(tid);
    // "secondCode" is what the second user gets, who is signed in but is neither administrator nor
    // designer of the source. CreateFromDatabase differs from the rest because it asks for a right
    // on the database.
    struct Operation {
        const char* name;
        std::function<void()> run;
        int secondCode;
    } operations[] = {
        {"CreateFromDatabase", [&] { GetTemplates()->CreateFromDatabase(source, "Another", "", nullptr); }, 13776},
        {"ImportTemplate", [&] { GetTemplates()->ImportTemplate(upload.c_str()); }, 10104},
        {"SetName", [&] { element->SetName("Other"); }, 10104},
        {"SetMemo", [&] { element->SetMemo("x", nullptr); }, 10104},
        {"RemoveTemplate", [&] { GetTemplates()->RemoveTemplate(tid); }, 10104},
    };
    for (const Operation& operation : operations) {
        // A null user stands for nobody signed in, which gives 10102 for each operation before any
        // question of rights.
        for (auto [user, code] : {std::pair<HObject*, int>{nullptr, 10102}, {second, operation.secondCode}}) {
            As(user);
            const std::set<uint32_t> files = StoreFilesOnDisk();
            // Taken anew for every run: a refusal must come before the first write, so the main
            // store's change count stays put and nothing waits to be committed.
            const uint64_t changes = main.GetChangeCount();
            EXPECT_EQ(Code(operation.run), code) << operation.name;
            EXPECT_EQ(main.GetChangeCount(), changes) << operation.name;
            EXPECT_FALSE(main.HasChanges()) << operation.name;
            EXPECT_EQ(StoreFilesOnDisk(), files) << operation.name;
        }
    }
    As(owner);
    // The same calls that were refused above now succeed, which shows that the refusals were about
    // the user and not about the arguments.
    EXPECT_EQ(Code(operations[0].run), 0) << "the source's designer";
    system.admin = true;
    // The order of the table matters here: RemoveTemplate stands last because SetName and SetMemo
    // still need the template it takes away.
    for (size_t i = 1; i < std::size(operations); ++i)
        EXPECT_EQ(Code(operations[i].run), 0) << operations[i].name;
}

} // namespace
