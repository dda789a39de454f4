// The database application as the program binds it, in requests of a
// scratch installation: the system's "Access" gate answers from the stored
// catalogue and settings (the database's own store opened by its id), for a
// guest, a user without rights and the database's administrator, and it
// refuses a database that is not in the catalogue. Only a run from the
// console, with no CGI variable at all, is a batch job that may do anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/DatabaseHooks.h"
#include "QV/program/HQVServer.h"
#include "QV/system/root/HDatabaseAccessGate.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/viewers/DBListColumn.h"
#include "ScratchDirectory.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "ValueMakers.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "system/DataSystemFixture.h"

namespace {

class DatabaseHooks : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        RegisterBTreeApplicationClasses();
        RegisterDatabaseClasses();
        MakeMainStore({}, {"owner", "second"});
        AddGroups();
        MakeCatalogue();
        InstallDatabaseHooks();
    }
    void TearDown() override
    {
        GetDBShellHooks() = HDBShellHooks();
        SetValueIndexUpkeep(nullptr);
        HDatabaseAccessGate::SetProcessRules(nullptr);
        SetDBConditionFactory(nullptr);
        DataSystemFixture::TearDown();
    }

    void AddGroups()
    {
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, &error, 0, nullptr));
        ASSERT_EQ(main.SetObject("Groups", main.CreateObject("Groups")), 1);
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
    }
    // "DB" with one database whose records everybody may read and only the
    // owner change, and which only the owner administers.
    void MakeCatalogue()
    {
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "db", 0, nullptr));
        HSQLiteDatabase catalogue;
        ASSERT_TRUE(catalogue.Create(path.GetText(), 3, nullptr));
        HPersist* db = catalogue.CreateObject("Object");
        ASSERT_EQ(catalogue.SetObject("DB", db), 1);
        auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
        ASSERT_EQ(db->SetObject("Databases", databases), 1);
        auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
        ASSERT_EQ(databases->Add(database), 1);
        did = database->GetID();
        HDBAccess* edit = GetOrCreateAccessChild(database, "EditAccess");
        edit->SetValue(userIDs["owner"], HValue().SetInt(15));
        ASSERT_TRUE(catalogue.Commit(1));
        ASSERT_TRUE(catalogue.Close(nullptr));

        ASSERT_TRUE(MakeDatabasePath(path, "db", did, "dbmx"));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.GetText(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        HDBAccess* records = GetOrCreateAccess(inner);
        records->SetProperty("All", 1u);
        records->SetValue(userIDs["owner"], HValue().SetInt(15));
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // What "Access" answers to each argument list, one line each: "ok",
    // "login", "int <code>" or "code <code>".
    // A web server hands a CGI program GATEWAY_INTERFACE: asWebRequest sets it
    // in the request's process, which the test program runs from a console.
    std::string Answers(const char* who, uint32_t database, const std::vector<std::vector<const char*>>& calls,
                        bool asWebRequest = true)
    {
        std::remove((scratch / "notes").c_str());
        const int code = RunRequest(HServer::kGet, {{"DID", std::to_string(database)}}, [&](TestRootSystem& system) {
            if (asWebRequest)
                PutEnv("GATEWAY_INTERFACE=CGI/1.1");
            if (who)
                system.LogIn(userIDs[who]);
            for (const std::vector<const char*>& arguments : calls) {
                HArgs args;
                for (const char* argument : arguments)
                    args.Add(TextValue(argument));
                try {
                    system.Call("Access", args);
                    Note("ok");
                } catch (const char*) {
                    Note("login");
                } catch (int thrown) {
                    Note("int " + std::to_string(thrown));
                } catch (const HToolsException& error) {
                    Note("code " + std::to_string(error.GetCode()));
                }
            }
        });
        EXPECT_EQ(code, 0);
        return Notes();
    }

    // Changes the database's store outside any request and commits it;
    // AddRecord adds to it while the change runs.
    template <class Change>
    void ChangeStore(Change change)
    {
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "db", did, "dbmx"));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(path.GetText(), 2, nullptr, 0, nullptr));
        changing = &store;
        change(store, store.GetObject("Database"));
        changing = nullptr;
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // A record of the creator with the next number, "Records" made first.
    HDBRecord* AddRecord(const char* creator)
    {
        auto* records = dynamic_cast<HDBRecords*>(GetChildObject(changing->GetObject("Database"), "Records",
                                                                 IFACE_MAP, HDBRecords::kClassName));
        auto* record = dynamic_cast<HDBRecord*>(changing->CreateObject(HDBRecord::kClassName));
        EXPECT_EQ(records->Add(HValue().SetInt(records->GetEntryCount() + 1), record), 1);
        record->SetProperty("UID", userIDs[creator]);
        return record;
    }

    uint32_t did = 0;
    HSQLiteDatabase* changing = nullptr;
};

const std::vector<std::vector<const char*>> kCalls = {
    {"Read", "Record"}, {"Write", "Record"}, {"Create", "Record"}, {"Delete", "Record"}, {"Write", "Database"}};

} // namespace

TEST_F(DatabaseHooks, TheGateAnswersFromTheStoredSettings)
{
    EXPECT_EQ(Answers(nullptr, did, kCalls), "ok\nlogin\nlogin\nlogin\nlogin\n");
    EXPECT_EQ(Answers("second", did, kCalls), "ok\nint 13723\nint 13724\nint 13725\ncode 13776\n");
    EXPECT_EQ(Answers("owner", did, kCalls), "ok\nok\nok\nok\nok\n");
}

TEST_F(DatabaseHooks, ADatabaseNotInTheCatalogueIsRefused)
{
    EXPECT_EQ(Answers("owner", did + 100, kCalls), "code 501\ncode 501\ncode 501\ncode 501\ncode 501\n");
}

TEST_F(DatabaseHooks, AConsoleRunIsABatchJobThatIsDeniedNothing)
{
    EXPECT_EQ(Answers(nullptr, did, kCalls, false), "ok\nok\nok\nok\nok\n");
    EXPECT_EQ(Answers("second", did, kCalls, false), "ok\nok\nok\nok\nok\n");
}

TEST_F(DatabaseHooks, EmptyingADatabaseRemovesItsFieldFoldersOnlyWithTheCommit)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
                  HBasicString<> path;
                  Note(GetDatabaseRecordFilesPath(path, did));
              }),
              0);
    std::string files = Notes();
    ASSERT_EQ(files.rfind(scratch.Path() + "/", 0), 0u) << files;
    files.pop_back();
    for (const char* folder : {"5", "6", "kept"})
        fs::create_directories(files + "/" + folder);
    std::ofstream(files + "/5/a.txt") << "a";
    for (const bool fails : {true, false}) {
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem&) {
            RemoveAllRecords(did, true);
            if (fails)
                HTHROW(HServerException, 501);
        });
        EXPECT_EQ(code, fails ? 501 : 0);
        EXPECT_EQ(fs::exists(files + "/5/a.txt"), fails) << "failed request: " << fails;
        EXPECT_EQ(fs::exists(files + "/6"), fails) << "failed request: " << fails;
    }
    EXPECT_TRUE(fs::exists(files + "/kept")) << "only a field's folder is the database's to remove";
}

TEST_F(DatabaseHooks, ARecordsCreatorKeepsTheRightsTheSettingLeavesToCreators)
{
    // Creators may write their own records: record 1 is second's, 2 the owner's.
    ChangeStore([&](HSQLiteDatabase&, HObject* inner) {
        GetOrCreateAccess(inner)->SetProperty("Creator", 2u);
        for (const char* creator : {"second", "owner"})
            AddRecord(creator);
    });
    const std::vector<std::vector<const char*>> calls = {{"Write", "Record", "1"}, {"Write", "Record", "2"},
                                                         {"Delete", "Record", "1"}};
    EXPECT_EQ(Answers("second", did, calls), "ok\nint 13723\nint 13725\n");
    EXPECT_EQ(Answers("owner", did, calls), "ok\nok\nok\n");
}

TEST_F(DatabaseHooks, ErrorDetailsReachTheRequestAndTheRecordLimitIsTheServers)
{
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
        SetDBRequestParameter("DuplicateField", TextValue("Code"));
        Note(GetRequestArgs().GetValue("DuplicateField").GetString());
        Note(std::to_string(GetDBRecordCountLimit()));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "Code\n1500000\n");
}

// A program's task settings hold workers to the server's upper limit of
// task databases.
TEST_F(DatabaseHooks, TheTaskDatabaseLimitIsTheServers)
{
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
        ASSERT_NE(GetDBTaskHooks().taskDatabaseLimit, nullptr);
        Note(std::to_string(GetDBTaskHooks().taskDatabaseLimit()));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "150\n");
}

// The record lists of a running program search with the search library's
// conditions: a search text finds the records whose values hold it.
TEST_F(DatabaseHooks, RecordListsSearchWithTheSearchLibrarysConditions)
{
    ChangeStore([&](HSQLiteDatabase& store, HObject* inner) {
        auto* fields = dynamic_cast<HDBFields*>(store.CreateObject(HDBFields::kClassName));
        ASSERT_EQ(inner->SetObject("Fields", fields), 1);
        auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
        ASSERT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Type", "String");
        field->SetProperty("Name", "Fruit");
        for (const char* fruit : {"apple", "banana", "pineapple", "cherry"})
            AddRecord("owner")->SetValue(field->GetID(), TextValue(fruit));
    });
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        system.LogIn(userIDs["owner"]);
        for (const char* text : {"apple", "an", "kiwi"}) {
            HObject* rows = MakeRecordRowSet(did, "", true, 0, 0, nullptr, text, 1, false, false);
            Note(std::string(text) + " " + (rows ? std::to_string(rows->GetProperty("HitCount")->GetInt()) : "none"));
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "apple 2\nan 1\nkiwi 0\n");
}

// debug.ini [Limit] "MAKE_INDEX_UNIT" sets the records an index rebuild
// commits at a time (1000 without it), and the value editors keep every
// index through the full upkeep instead of the built-in one.
TEST(DatabaseIndexHooks, TheRebuildUnitIsTheServersAndTheFullUpkeepIsBound)
{
    ScratchDirectory scratch;
    const std::string path = scratch.Write("debug.ini", "[Limit]\nMAKE_INDEX_UNIT=7\n");
    EXPECT_TRUE(RunInChildProcess([&] {
        HQVServer server;
        SetValueIndexUpkeep(nullptr);
        HDBValueIndexUpkeep& builtIn = GetValueIndexUpkeep();
        InstallDatabaseHooks();
        const bool bound = &GetValueIndexUpkeep() != &builtIn;
        const int32_t before = GetDBMakeIndexUnit();
        return bound && before == 1000 && server.LoadDebugConfig(path.c_str()) && GetDBMakeIndexUnit() == 7;
    }));
}

TEST_F(DatabaseHooks, TheSystemRootAnswersTheDefinitionTables)
{
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        for (const char* name : {"FieldDefs", "operatordefs", "TotalingDefs"}) {
            auto* table = InterfaceOf<HVector>(system.GetObject(name));
            Note(table ? std::to_string(table->GetCount()) : "none");
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "23\n4\n5\n");
}

TEST_F(DatabaseHooks, RecordLinksTakeTheMailSettingsBase)
{
    {
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, &error, 0, nullptr));
        HObject* mail = GetChildObject(GetChildObject(main.GetRoot(), "Config", IFACE_TARGET, "Object"), "MailConfig",
                                       IFACE_TARGET, "Object");
        mail->SetProperty("URL", "https://gw.example/cgi-bin/index.html");
        mail->SetProperty("RemoteURL", "https://outside.example/gw/");
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
    }
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
        HBasicString<> link;
        Note(std::string("program ") + GetGeneralServer()->GetScriptFileName());
        Note(MakeRecordURL(did, 12, link, false, 0).GetText());
        Note(MakeViewURL(did, link, true, 0).GetText());
        Note(MakeExternalRecordURL(did, 12, link).GetText());
        Note(MakeExternalViewURL(did, link).GetText());
    });
    EXPECT_EQ(code, 0);
    const std::string notes = Notes();
    const std::string program = notes.substr(8, notes.find('\n') - 8);
    const std::string base = "https://gw.example/cgi-bin/" + program;
    const std::string outside = "https://outside.example/gw/" + program;
    const std::string id = std::to_string(did);
    EXPECT_EQ(notes, "program " + program + "\n" + base + "?page=DBRecord&did=" + id + "&rid=12\n" + base +
                         "?p=dbVW&did=" + id + "\n" + outside + "?page=DBRecord&did=" + id + "&rid=12\n" + outside +
                         "?page=DBView&did=" + id + "\n");
}

// A changed database icon drops the thumbnails made from it; the hook
// answers whether they are gone, and a name that leads out of the
// thumbnail folder removes nothing.
TEST_F(DatabaseHooks, TheThumbnailsOfADatabaseIconGo)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) { Note(system.GetThumbnailDirectory()); }),
              0);
    std::string thumbnails = Notes();
    thumbnails.pop_back();
    const std::string icon = thumbnails + "/DB/IconFile/" + std::to_string(did);
    fs::create_directories(icon);
    std::ofstream(icon + "/64x64.png") << "png";
    fs::create_directories(scratch / "outside");
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
                  auto* remove = GetDBShellHooks().removeThumbnails;
                  Note(remove && remove(("DB/IconFile/" + std::to_string(did)).c_str()) ? "gone" : "kept");
                  Note(remove("../../../outside") ? "outside gone" : "outside kept");
                  Note(remove("DB/IconFile/999999") ? "none: gone" : "none: kept");
              }),
              0);
    const std::string notes = Notes();
    EXPECT_NE(notes.find("\ngone\n"), std::string::npos) << notes;
    EXPECT_NE(notes.find("outside kept"), std::string::npos) << notes;
    EXPECT_NE(notes.find("none: gone"), std::string::npos) << notes;
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_TRUE(fs::exists(scratch / "outside"));
}

// The record editor's and the bulk edit's log lines go to the operation
// log's writers once the program has bound the database hooks.
TEST(DatabaseLogHooks, TheRecordAndBulkEditLogLinesAreBound)
{
    EXPECT_TRUE(RunInChildProcess([] {
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        GetDBRecordReplaceHooks() = HDBRecordReplaceHooks();
        GetDBOperationLogHooks() = HDBOperationLogHooks();
        InstallDatabaseHooks();
        return GetDBRecordEditorHooks().writeRecordLog != nullptr &&
               GetDBRecordReplaceHooks().writeReplaceLog != nullptr &&
               GetDBOperationLogHooks().recordValueText != nullptr;
    }));
}

// A comment, the records made from mail or copied in and a bulk deletion
// reach the notification mails once the program has bound the database hooks.
TEST(DatabaseNotifyHooks, CommentsAndMailRecordsAreNotified)
{
    EXPECT_TRUE(RunInChildProcess([] {
        GetDBRecordCommentHooks() = HDBRecordCommentHooks();
        GetDBMailImportHooks() = HDBMailImportHooks();
        GetDBBulkRecordHooks() = HDBBulkRecordHooks();
        GetDBRecordCopyHooks() = HDBRecordCopyHooks();
        InstallDatabaseHooks();
        return GetDBRecordCommentHooks().notifyCommentAdded == &NotifyCommentAdded &&
               GetDBMailImportHooks().notifyMailImported == &NotifyMailImported &&
               GetDBBulkRecordHooks().notifyRecordsDeleted == &NotifyRecordsDeleted &&
               GetDBRecordCopyHooks().notifyCopied == &NotifyRecordCopied;
    }));
}

// The list cells are written for the request's browser once the program
// has bound the database hooks: wrapping for Netscape 4 and later and
// Explorer 5 and later, tele-type on a Mac.
TEST(DatabaseViewerHooks, TheCellsAreWrittenForTheRequestsBrowser)
{
    const struct {
        const char* userAgent;
        bool ns4OrLater;
        bool msie5OrLater;
        bool mac;
    } cases[] = {
        {nullptr, false, false, false},
        {"Mozilla/4.7 [en] (X11; U; Linux 2.2.14 i686)", true, false, false},
        {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)", false, true, false},
        {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)", false, false, false},
        {"Mozilla/4.78 (Macintosh; U; PPC)", true, false, true},
    };
    for (const auto& c : cases) {
        const bool matches = RunInChildProcess([&c] {
            SetDBCellBrowserSource(nullptr);
            if (c.userAgent)
                setenv("HTTP_USER_AGENT", c.userAgent, 1);
            else
                unsetenv("HTTP_USER_AGENT");
            InstallDatabaseHooks();
            const HDBCellBrowser browser = GetRequestCellBrowser();
            return browser.ns4OrLater == c.ns4OrLater && browser.msie5OrLater == c.msie5OrLater &&
                   browser.mac == c.mac;
        });
        EXPECT_TRUE(matches) << (c.userAgent ? c.userAgent : "(none)");
    }
}
