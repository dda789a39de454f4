// The database manager's common part: store paths, data folders that stay
// inside the data folder, opening and making stores, the catalogue, and the
// end-of-request commit and close.
#include "objects/store/HDatabaseManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ManagerFixture.h"
#include "SQLiteTestSupport.h"
#include "ThrownCode.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/model/HMap.h"

namespace {

// Makes a numeric store key. A default HValue, by contrast, is the empty key and adds nothing to a
// store path.
HValue Key(int number)
{
    HValue key;
    key.SetInt(number);
    return key;
}

// A path that stat cannot reach counts as no folder, so the checks for folders that must not exist
// pass both for a missing path and for a plain file.
bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The key follows the file name directly, so "Message" and 12 give "message12". A null or empty
// folder adds no slash, and a text key is joined and lowered like a number. The result has no
// extension and replaces what out held.
TEST_F(ManagerTest, StorePathsJoinFolderNameAndKeyInLowerCase)
{
    HDatabaseManager manager;
    HValue text;
    text.SetString("Box");
    struct Case {
        const char* fileName;
        const char* folder;
        HValue key;
        const char* path;
    } cases[] = {
        {"Message", "Message", Key(1), "message/message1"},
        {"Message", "Message", Key(12), "message/message12"},
        {"MessageMgr", "Message", HValue(), "message/messagemgr"},
        {"DatabaseMgr", "", HValue(), "databasemgr"},
        {"Mail", nullptr, text, "mailbox"},
        {"", "Folder", Key(3), "folder/3"},
    };
    for (const Case& c : cases) {
        HBasicString<> out("stale");
        manager.BuildPath(out, c.fileName, c.folder, c.key);
        EXPECT_STREQ(out.GetText(), c.path);
    }
}

// With withoutLast set, the last part is taken as the store's file name and is not made: "a/b/c"
// makes only a/b. A leading slash or a part ".." is refused as a whole, after backslashes count as
// slashes.
TEST_F(ManagerTest, DataFoldersAreMadeOnlyInsideTheDataFolder)
{
    struct Case {
        const char* path;
        bool withoutLast;
        bool ok;
        const char* made;  // a folder below the data folder that must exist afterwards
    } cases[] = {
        {"message/message1", true, true, "message"},
        {"a/b/c", true, true, "a/b"},
        {"x\\y", false, true, "x/y"},
        {"", true, true, nullptr},
        {"../outside/x", true, false, nullptr},
        {"a/../../outside/x", true, false, nullptr},
        {"a\\..\\..\\outside\\x", true, false, nullptr},
        {"/outside/x", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(HDatabaseManager::EnsureDataFolders(c.path, c.withoutLast), c.ok);
        if (c.made) {
            EXPECT_TRUE(IsFolder(scratch / (std::string("data/") + c.made)));
        }
    }
    EXPECT_FALSE(IsFolder(scratch / "data/a/b/c"));
    EXPECT_FALSE(IsFolder(scratch / "outside"));
    // A leading slash must not simply be dropped either, which would have made this folder inside
    // the data folder.
    EXPECT_FALSE(IsFolder(scratch / "data/outside"));
    // Without a user directory there is no data folder, and the call must fail instead of making
    // "late" in the working directory.
    SetUserDirectory(nullptr);
    EXPECT_FALSE(HDatabaseManager::EnsureDataFolders("late/x", true));
    EXPECT_FALSE(IsFolder("late"));
}

// Making a store writes two objects: the root with id 1 and its child "Message" with id 2. That is
// why the last id is 2 here; it happens to equal the key as well.
TEST_F(ManagerTest, AMissingStoreIsMadeWithItsRootChildThenOpened)
{
    HDatabaseManager manager;
    HDatabaseFileInfo info;
    info.fileName = "Message";
    info.openMode = 3;
    EXPECT_EQ(manager.OpenStore(info, "Message", Key(2), "Message", false), 1);
    EXPECT_TRUE(info.IsOpen());
    EXPECT_EQ(info.GetOpenMode(), 3);
    ASSERT_NE(info.GetObject("Message"), nullptr);
    EXPECT_EQ(info.GetLastID(), 2u);
    // The store is closed before another process reads the file, so the reading shows what was
    // really stored.
    info.Close(nullptr);
    // What another reader sees in the file.
    const StoreReading reading = ReadStoreInPython(StoreFile("message/message2"));
    EXPECT_TRUE(reading.ok);
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(reading.classes, (std::vector<std::string>{"Object", "Object"}));
    // Open again: no second creation.
    EXPECT_EQ(manager.OpenStore(info, "Message", Key(2), "Message", true), 1);
    EXPECT_EQ(info.GetLastID(), 2u);
}

// An empty or null object name means the store must not be made. With the last argument false, the
// missing file is reported and thrown as 402; with true the call just answers 3.
TEST_F(ManagerTest, AMissingStoreWithoutObjectNameIsNotMade)
{
    HDatabaseManager manager;
    HDatabaseFileInfo info;
    info.fileName = "Message";
    EXPECT_EQ(ThrownCode<HServerException>([&] { manager.OpenStore(info, "Message", Key(1), "", false); }), 402);
    ASSERT_EQ(services.reports.size(), 1u);
    // A search that may only match at position 0 tests for a prefix, so the report has to begin
    // with the store's path.
    EXPECT_EQ(services.reports[0].rfind("message/message1", 0), 0u);
    EXPECT_EQ(manager.OpenStore(info, "Message", Key(1), nullptr, true), 3);
    EXPECT_FALSE(std::filesystem::exists(StoreFile("message/message1")));
}

// The store is made and closed first so that the other holder can take it. Result 2 means busy,
// and info must stay closed, since callers go by IsOpen.
TEST_F(ManagerTest, AHeldStoreIsBusyWhenTriedOnceAndThrownOtherwise)
{
    HDatabaseManager manager;
    HDatabaseFileInfo info;
    info.fileName = "Message";
    ASSERT_EQ(manager.OpenStore(info, "Message", Key(1), "Message", false), 1);
    info.Close(nullptr);
    HeldStores held({StoreFile("message/message1")});
    ASSERT_TRUE(held.Holding());
    EXPECT_EQ(manager.OpenStore(info, "Message", Key(1), "Message", true), 2);
    EXPECT_FALSE(info.IsOpen());
}

// Naming the manager opens nothing; the first call of GetCatalogueObject makes and opens the
// catalogue. Once CloseAll has closed it, a second CloseAll answers false and CommitAll answers 0,
// as nothing is open.
TEST_F(ManagerTest, TheCatalogueIsMadeOnFirstUseAndHoldsTheSettingsObject)
{
    HDatabaseManager manager;
    NameAsMessages(manager);
    EXPECT_EQ(manager.GetCatalogue().GetOpenMode(), 0);
    HObject* settings = manager.GetCatalogueObject();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(std::filesystem::exists(StoreFile("message/messagemgr")));
    // Opened for reading, as the manager is made.
    EXPECT_EQ(manager.GetCatalogue().GetOpenMode(), 1);
    EXPECT_EQ(manager.CommitAll(), 1);
    EXPECT_TRUE(manager.CloseAll());
    EXPECT_FALSE(manager.CloseAll());
    EXPECT_EQ(manager.CommitAll(), 0);
}

TEST_F(ManagerTest, CommitAllWritesEveryStoreOpenForWriting)
{
    MakeCatalogue(3);
    HDistDatabaseManager manager;
    NameAsMessages(manager);
    // The mode has to be set before GetCatalogueObject, because that call opens the catalogue with
    // it, and the property could not be stored in one opened for reading.
    manager.GetCatalogue().openMode = 3;
    manager.GetCatalogueObject()->SetProperty("Note", "kept");
    HDatabaseFileInfo* info = nullptr;
    ASSERT_EQ(manager.OpenAny(info), 1);
    // The path is copied into a string of its own because it is needed after CloseAll.
    const std::string path = info->GetFileName().GetText();
    const uint32_t id = AddObject(*info, 5);
    EXPECT_EQ(manager.CommitAll(), 1);
    EXPECT_TRUE(manager.CloseAll());
    EXPECT_EQ(ReadStoreInPython(path).ids.back(), id);
    // A second manager has to read the note from the file, so the value cannot come from the first
    // one's objects in memory.
    HDistDatabaseManager again;
    NameAsMessages(again);
    EXPECT_STREQ(again.GetCatalogueObject()->GetProperty("Note")->GetString(), "kept");
}

// An attached object set to fail makes the commit of its store throw. CommitAll must pass this on
// as code 403 and leave one report that begins with that store's path.
TEST_F(ManagerTest, AFailingCommitIsReportedAndThrown)
{
    MakeCatalogue(2);
    HDistDatabaseManager manager;
    NameAsMessages(manager);
    HDatabaseFileInfo* info = nullptr;
    ASSERT_EQ(manager.OpenAny(info), 1);
    const std::string path = info->GetFileName().GetText();
    auto* failing = static_cast<FailingObject*>(info->CreateObject(FailingObject::kClassName));
    failing->SetProperty("Fail", 1);
    failing->Attach();
    EXPECT_EQ(ThrownCode<HServerException>([&] { manager.CommitAll(); }), 403);
    ASSERT_EQ(services.reports.size(), 1u);
    EXPECT_EQ(services.reports[0].rfind(path, 0), 0u);
}

TEST_F(ManagerTest, ScriptsSeeTheManagerAsAMapOnly)
{
    HDistDatabaseManager manager;
    HObject& object = manager;
    // GetInterface returns a void pointer, so it must already point to the HMap part of the
    // object. That address may differ from the object's own, and the caller's cast back to HMap
    // cannot correct it.
    EXPECT_EQ(object.GetInterface(IFACE_MAP), static_cast<void*>(static_cast<HMap*>(&manager)));
    for (int kind : {0, 1, 2, 3, 5, 6, 8})
        EXPECT_EQ(object.GetInterface(kind), nullptr) << kind;
    HMap* map = InterfaceOf<HMap>(&object);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Iterate()->HasNext(), 0);
}

} // namespace
