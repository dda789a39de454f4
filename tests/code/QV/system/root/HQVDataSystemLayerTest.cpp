// The data layer of the root object beyond the store commit itself: the
// confirmation of a data conversion, the database application's editing
// drafts and their turn of slots, the removals and the notification and
// status hooks that run only once the stores have committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "system/DataSystemFixture.h"
#include "ValueMakers.h"
#include "QV/server/HFileItem.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/ObjectLookup.h"

namespace {

HValue Text(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

void CallMethod(HSystem& system, const char* method)
{
    HArgs args;
    system.Call(method, args);
}

std::string ConfigFlag(HSQLiteDatabase& store)
{
    HObject* config = store.GetObject("Config");
    const HValue* flag = config ? config->GetProperty("UnconfirmedConvertResult") : nullptr;
    return flag && flag->GetTag() == HValue::kInteger ? std::to_string(flag->GetInt()) : "none";
}

// The children of an object, by name, as "a,b,c".
std::string ChildNames(HObject* object)
{
    if (!object)
        return "(none)";
    std::string names;
    for (const char* name : {"1", "2", "3"}) {
        if (object->GetObject(name))
            names += names.empty() ? name : std::string(",") + name;
    }
    return names;
}

class DataSystemLayer : public DataSystemFixture {};

} // namespace

// Only the administrator confirms; a GET reopens the read-only main store
// for writing, and a logged-in user stays logged in across the reopening.
TEST_F(DataSystemLayer, TheAdministratorConfirmsTheConversionResult)
{
    MakeMainStore({{"UnconfirmedConvertResult", 1}, {"Ver", 10851}}, {"taro"});
    const uint32_t taro = userIDs["taro"];
    auto confirm = [&](bool admin, bool loggedIn) {
        return [&, admin, loggedIn](TestRootSystem& system) {
            system.admin = admin;
            if (loggedIn)
                system.LogIn(taro);
            CallMethod(system, "ConfirmedConvertResult");
            Note(system.GetLoginUser() ? system.GetLoginUser()->GetProperty("Account")->GetString() : "(nobody)");
        };
    };
    EXPECT_EQ(RunRequest(HServer::kGet, {}, confirm(false, true)), 0);
    EXPECT_EQ(ReadStore("quaden.odbx", ConfigFlag), "1");
    EXPECT_EQ(RunRequest(HServer::kGet, {}, confirm(true, true)), 0);
    EXPECT_EQ(ReadStore("quaden.odbx", ConfigFlag), "none");
    // The administrator needs no user login.
    MakeMainStore({{"UnconfirmedConvertResult", 1}});
    EXPECT_EQ(RunRequest(HServer::kPost, {}, confirm(true, false)), 0);
    EXPECT_EQ(ReadStore("quaden.odbx", ConfigFlag), "none");
    EXPECT_EQ(Notes(), "taro\ntaro\n(nobody)\n");
}

// A row's rollback frees every object of the main store, the login user's
// too: the user is found again by id instead of being read after the free.
TEST_F(DataSystemLayer, TheLoginUserOutlivesARollbackOfTheMainStore)
{
    MakeMainStore({}, {"taro"});
    const uint32_t taro = userIDs["taro"];
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
        system.LogIn(taro);
        auto& store = dynamic_cast<HSQLiteDatabase&>(*dynamic_cast<HPersist*>(system.GetUsers())->GetStore());
        store.SetSavepoint("row");
        system.GetObject("Config")->SetProperty("Changed", 1);
        ASSERT_TRUE(store.RollBackToSavepoint("row"));
        HObject* user = system.GetLoginUser();
        Note(user && user == store.LoadObject(taro, nullptr, nullptr) ? user->GetProperty("Account")->GetString()
                                                                     : "(lost)");
        Note(system.GetObject("Login") == user ? "same" : "other");
    }), 0);
    EXPECT_EQ(Notes(), "taro\nsame\n");
}

// Drafts lie below the user's personal "Draft": slot, key, "DRKey". At
// 10:00 in Tokyo (01:00 UTC) keys of slot 2 are current, so touching one
// drops the drafts of slot 3, whose turn comes next.
TEST_F(DataSystemLayer, DraftObjectsTakeTurnsBySlot)
{
    MakeMainStore({}, {"taro"});
    const uint32_t taro = userIDs["taro"];
    auto asTaro = [&](const std::function<void(TestRootSystem&)>& body) {
        return [&, body](TestRootSystem& system) {
            system.SetSetting("TimeStamp", ParsedValue("dt.2024.3.14.10.0.0"));
            system.LogIn(taro);
            body(system);
        };
    };
    auto draftRoot = [](TestRootSystem& system) { return system.GetObject("Personal")->GetObject("Draft"); };
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "3-old"}}, asTaro([&](TestRootSystem& system) {
                  HObject* draft = system.GetDraftObject(false);
                  Note(draft && draftRoot(system)->GetObject("3")->GetObject("3-old") == draft ? "made" : "missing");
                  Note(system.GetDraftObject(true) ? "admin draft" : "no admin draft");
              })),
              0);
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "2-new"}, {"DRKey", "rec"}}, asTaro([&](TestRootSystem& system) {
                  HObject* draft = system.GetDraftObject(false);
                  HObject* key = draftRoot(system)->GetObject("2")->GetObject("2-new");
                  Note(draft && key->GetObject("rec") == draft ? "record made" : "record missing");
                  Note(ChildNames(draftRoot(system)));
                  system.DeleteDraftObject(false);
                  Note(key->GetObject("rec") ? "record kept" : "record gone");
              })),
              0);
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "2-new"}}, asTaro([&](TestRootSystem& system) {
                  system.DeleteDraftObject(false);
                  Note(draftRoot(system)->GetObject("2")->GetObject("2-new") ? "key kept" : "key gone");
              })),
              0);
    // A key that is no slot's, or that would name a folder outside, is none.
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "7-x"}}, asTaro([&](TestRootSystem& system) {
                  Note(system.GetDraftObject(false) ? "draft of 7" : "no draft of 7");
              })),
              0);
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "1/../x"}}, asTaro([&](TestRootSystem& system) {
                  Note(system.GetDraftObject(false) ? "draft of 1/../x" : "no draft of 1/../x");
              })),
              0);
    // A key the request does not carry, as a command that makes a new one asks.
    EXPECT_EQ(RunRequest(HServer::kPost, {}, asTaro([&](TestRootSystem& system) {
                  HObject* draft = system.GetDraftObjectByKey("2-fresh", "rec", false);
                  HObject* key = draftRoot(system)->GetObject("2")->GetObject("2-fresh");
                  Note(draft && key && key->GetObject("rec") == draft ? "fresh made" : "fresh missing");
                  Note(system.GetDraftObjectByKey("7-x", nullptr, false) ? "draft of 7" : "no draft of 7");
              })),
              0);
    EXPECT_EQ(Notes(), "made\nno admin draft\nrecord made\n2\nrecord gone\nkey gone\nno draft of 7\n"
                       "no draft of 1/../x\nfresh made\nno draft of 7\n");
}

TEST_F(DataSystemLayer, TheAdministratorsDraftsLieInTheMainStore)
{
    MakeMainStore({});
    EXPECT_EQ(RunRequest(HServer::kPost, {{"SSID", "1-a"}}, [&](TestRootSystem& system) {
                  system.admin = true;
                  system.SetSetting("TimeStamp", ParsedValue("dt.2024.3.14.9.0.0"));
                  system.SetStoreMode("Quaden", HGeneralSystemLayer::kWriteMode);
                  HObject* draft = system.GetDraftObject(true);
                  Note(draft && system.GetObject("Quaden")->GetObject("AdminDraft")->GetObject("1")->GetObject("1-a") ==
                                    draft
                           ? "admin draft"
                           : "missing");
              }),
              0);
    EXPECT_EQ(Notes(), "admin draft\n");
}

TEST_F(DataSystemLayer, ATemplateStoreClosesByItsId)
{
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                  if (!system.CreateDatabaseStoreFile(4))
                      HTHROW(HServerException, 1);
                  HObject* database = system.GetDatabaseObject(4, -1);
                  Note(std::to_string(system.GetDatabaseID(database)));
                  Note(std::to_string(system.CloseTemplateDatabase(4)));
                  Note(std::to_string(system.CloseTemplateDatabase(4)));
              }),
              0);
    EXPECT_EQ(Notes(), "4\n1\n0\n");
}

TEST_F(DataSystemLayer, TheFirstDatabaseStoreMakesTheirFolder)
{
    std::filesystem::remove_all(scratch / "tx5/data/db");
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                  Note(std::to_string(system.CreateDatabaseStoreFile(7)));
                  HObject* database = system.GetDatabaseObject(7, -1);
                  Note(database ? "opened" : "missing");
              }),
              0);
    EXPECT_EQ(Notes(), "1\nopened\n");
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/data/db/7.dbmx"));
}

namespace {

std::string g_notes;
std::string g_target;

void NoteHook(const char* name)
{
    std::ofstream(g_notes, std::ios::app) << name << (std::filesystem::exists(g_target) ? " after" : " before")
                                          << " the file actions\n";
}

} // namespace

// The notification queue's files go after the stores and before the
// session and file actions, the message status files after them; neither
// when the stores do not commit, nor for a read-only request.
TEST_F(DataSystemLayer, NotificationAndStatusFilesFollowTheCommit)
{
    g_notes = scratch / "notes";
    g_target = scratch / "tx5/file/copied";
    const std::string source = scratch.Write("tx5/file/source", "bytes");
    auto request = [&](const char* minimumFreeSpace, bool readOnly) {
        return [&, minimumFreeSpace, readOnly](TestRootSystem& system) {
            GetAlertQueueHooks().flushAlertQueue = [](bool clear) { NoteHook(clear ? "alerts" : "alerts kept"); };
            GetMessageHooks().flushMessageStatus = [] { NoteHook("message status"); };
            system.SetSetting("MinimumDiskFreeSpace", Text(minimumFreeSpace));
            system.SetReadOnly(readOnly);
            system.GetFileActions().QueueFileCopy(source.c_str(), g_target.c_str());
        };
    };
    EXPECT_EQ(RunRequest(HServer::kPost, {}, request("1000000000GB", false)), 103);
    EXPECT_EQ(Notes(), "");
    EXPECT_EQ(RunRequest(HServer::kPost, {}, request("1", true)), 0);
    EXPECT_EQ(Notes(), "");
    std::filesystem::remove(g_target);
    EXPECT_EQ(RunRequest(HServer::kPost, {}, request("1", false)), 0);
    EXPECT_EQ(Notes(), "alerts before the file actions\nmessage status after the file actions\n");
}

// The stores are committed before the status files: the message read
// status goes first, one manager whose file cannot be written is logged, the
// others still write theirs, and the request succeeds.
TEST_F(DataSystemLayer, AStatusFileThatCannotBeWrittenFailsNeitherTheRequestNorTheOthers)
{
    g_notes = scratch / "notes";
    g_target = scratch / "tx5/file/TimeCard/7/202303090900.01";
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [](TestRootSystem&) {
                  GetMessageHooks().flushMessageStatus = [] {
                      NoteHook("message status");
                      HTHROW(HFileException, HFileException::accessDenied);
                  };
                  HTimeCardStatusFileManager::GetInstance().AddCreateFile("TimeCard", 7, "202303090900.01");
                  HWhereStatusFileManager::GetInstance().AddCreateFile("Where", 7, "20230309090000.01");
              }),
              0);
    EXPECT_EQ(Notes(), "message status before the file actions\n");  // the time card's file not yet made
    EXPECT_TRUE(std::filesystem::exists(g_target));
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Where/7/20230309090000.01"));
    std::ifstream log(scratch / "errorlog.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Status files not written"), std::string::npos) << text;
}

// A copy and an upload queued through the object model's view of the queue
// are made by the commit, and not at all when the request fails; a copy
// whose source went before the commit fails the request with its code.
TEST_F(DataSystemLayer, QueuedCopiesAndUploadsWaitForTheCommit)
{
    std::filesystem::create_directories(scratch / "tx5/file/Address");
    const std::string source = scratch.Write("tx5/file/Address/7", "picture");
    const std::string copy = scratch / "tx5/file/Personal/2/9";
    const std::string saved = scratch / "tx5/file/Address/8";
    const std::string temporary = scratch / "tx5/tmp/upload";
    HFileItem upload;  // given its file in the child only
    auto request = [&](int failure, bool removeSource) {
        return [&, failure, removeSource](TestRootSystem&) {
            upload.SetName("Image");
            scratch.Write("tx5/tmp/upload", "uploaded");
            if (upload.SetFile("image/png", temporary.c_str()) != 1)
                HTHROW(HServerException, 1);
            HFileActions& actions = GetGeneralSystem()->GetFileActions();
            Note(actions.QueueFileCopy(source.c_str(), copy.c_str()) ? "copy queued" : "copy refused");
            Note(actions.QueueUploadSave(&upload, saved.c_str()) ? "save queued" : "save refused");
            if (removeSource)
                std::filesystem::remove(source);
            if (failure)
                HTHROW(HServerException, failure);
        };
    };
    EXPECT_EQ(RunRequest(HServer::kPost, {}, request(10204, false)), 10204);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(ScratchDirectory::Read(temporary), "uploaded");

    EXPECT_EQ(RunRequest(HServer::kPost, {}, request(0, false)), 0);
    EXPECT_EQ(ScratchDirectory::Read(copy), "picture");
    EXPECT_EQ(ScratchDirectory::Read(saved), "uploaded");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(ScratchDirectory::Read(source), "picture");

    std::filesystem::remove(copy);
    std::filesystem::remove(saved);
    EXPECT_EQ(RunRequest(HServer::kPost, {}, request(0, true)), 10302);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(Notes(), "copy queued\nsave queued\ncopy queued\nsave queued\ncopy queued\nsave queued\n");
}

// Store files (with their mirror journals when asked), folders and folder
// contents queued by the request and by the database application go only
// once the stores have committed.
TEST_F(DataSystemLayer, RemovalsWaitForTheCommit)
{
    for (const char* folder : {"tx5/file/gone/inner", "tx5/file/emptied/inner", "tx5/file/db-gone", "tx5/file/db-listed",
                               "tx5/file/db-emptied/inner"})
        std::filesystem::create_directories(scratch / folder);
    const char* files[] = {"tx5/data/a.odbx", "tx5/data/a.odbx.mrr", "tx5/data/b.odbx", "tx5/data/b.odbx.mrr",
                           "tx5/data/c.dbmx", "tx5/data/c.dbmx.mrr", "tx5/file/emptied/file",
                           "tx5/file/db-emptied/file"};
    for (const char* file : files)
        scratch.Write(file, "x");
    auto queue = [&](const char* minimumFreeSpace) {
        return [&, minimumFreeSpace](TestRootSystem& system) {
            system.SetSetting("MinimumDiskFreeSpace", Text(minimumFreeSpace));
            system.RemoveStoreFileAfterCommit((scratch / "tx5/data/a.odbx").c_str(), true);
            system.RemoveStoreFileAfterCommit((scratch / "tx5/data/b.odbx").c_str(), false);
            system.RemoveFolderAfterCommit((scratch / "tx5/file/gone").c_str());
            system.EmptyFolderAfterCommit((scratch / "tx5/file/emptied").c_str());
            PendingDatabaseRemovals& database = GetPendingDatabaseRemovals();
            database.storeFile = (scratch / "tx5/data/c.dbmx").c_str();
            database.storeMirror = true;
            database.folder = (scratch / "tx5/file/db-gone").c_str();
            database.folders.push_back((scratch / "tx5/file/db-listed").c_str());
            database.contentsFolder = (scratch / "tx5/file/db-emptied").c_str();
        };
    };
    EXPECT_EQ(RunRequest(HServer::kPost, {}, queue("1000000000GB")), 103);
    for (const char* file : files)
        EXPECT_TRUE(std::filesystem::exists(scratch / file)) << file;
    EXPECT_EQ(RunRequest(HServer::kPost, {}, queue("1")), 0);
    const struct {
        const char* path;
        bool kept;
    } cases[] = {
        {"tx5/data/a.odbx", false},        {"tx5/data/a.odbx.mrr", false},     {"tx5/data/b.odbx", false},
        {"tx5/data/b.odbx.mrr", true},     {"tx5/data/c.dbmx", false},         {"tx5/data/c.dbmx.mrr", false},
        {"tx5/file/gone", false},          {"tx5/file/emptied", true},         {"tx5/file/emptied/file", false},
        {"tx5/file/emptied/inner", false}, {"tx5/file/db-gone", false},        {"tx5/file/db-listed", false},
        {"tx5/file/db-emptied", true},     {"tx5/file/db-emptied/file", false}, {"tx5/file/db-emptied/inner", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(scratch / c.path), c.kept) << c.path;
}

// Work queued for after the commit runs only when the request's stores have
// committed, and then after the file actions; a failed commit or a request
// that throws drops it.
TEST_F(DataSystemLayer, AfterCommitTasksRunOnlyOnceTheRequestIsStored)
{
    const std::filesystem::path source = scratch / "tx5/file/source";
    const std::filesystem::path moved = scratch / "tx5/file/moved";
    const std::filesystem::path marker = scratch / "ran";
    std::filesystem::create_directories(scratch / "tx5/file");
    auto queue = [&](const char* minimumFreeSpace, bool fail) {
        return [&, minimumFreeSpace, fail](TestRootSystem& system) {
            system.SetSetting("MinimumDiskFreeSpace", Text(minimumFreeSpace));
            system.GetFileActions().QueueFileMove(source.c_str(), moved.c_str(), false);
            system.AddAfterCommitTask([&] {
                scratch.Write("ran", std::filesystem::exists(moved) ? "after the move" : "before the move");
            });
            if (fail)
                HTHROW(HServerException, 501);
        };
    };
    const struct {
        const char* what;
        const char* minimumFreeSpace;
        bool fail;
        int code;
        const char* ran;
    } cases[] = {
        {"commit refused", "1000000000GB", false, 103, nullptr},
        {"request throws", "1", true, 501, nullptr},
        {"stored", "1", false, 0, "after the move"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(marker);
        std::filesystem::remove(moved);
        scratch.Write("tx5/file/source", "x");
        EXPECT_EQ(RunRequest(HServer::kPost, {}, queue(c.minimumFreeSpace, c.fail)), c.code);
        if (c.ran)
            EXPECT_EQ(ScratchDirectory::Read(marker.string()), c.ran);
        else
            EXPECT_FALSE(std::filesystem::exists(marker));
    }
}
