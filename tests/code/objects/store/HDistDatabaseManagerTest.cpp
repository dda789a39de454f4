// The numbered message stores: the file list from the catalogue's
// DatabaseMax, lookups, the order in which stores are chosen, waiting while
// other processes hold them, and many processes choosing at once.
#include "objects/store/HDistDatabaseManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "ChildProcesses.h"
#include "ManagerFixture.h"
#include "SQLiteTestSupport.h"
#include "ThrownCode.h"

namespace {

HValue Key(int number)
{
    HValue key;
    key.SetInt(number);
    return key;
}

std::vector<int> Keys(const std::vector<HDatabaseFileInfo*>& infos)
{
    std::vector<int> keys;
    for (const HDatabaseFileInfo* info : infos)
        keys.push_back(info->key.GetInt());
    return keys;
}

class DistManagerTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        NameAsMessages(manager);
    }
    // Makes the data store of a key and sets its modification time.
    void MakeStore(int key, time_t modified)
    {
        HDatabaseFileInfo info;
        info.fileName = "Message";
        ASSERT_EQ(manager.OpenStore(info, "Message", Key(key), "Message", false), 1);
        info.Close(nullptr);
        const std::string path = StoreFile("message/message" + std::to_string(key));
        struct utimbuf times = {modified, modified};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    std::vector<int> ListedKeys()
    {
        std::vector<int> keys;
        for (auto position = manager.GetFiles().GetHeadPosition(); position; position = position->pNext)
            keys.push_back(HItems<HDatabaseFileInfo>::ItemAt(position)->key.GetInt());
        return keys;
    }

    HDistDatabaseManager manager;
};

TEST_F(DistManagerTest, TheFileListHoldsKeysOneToDatabaseMax)
{
    MakeCatalogue(3);
    EXPECT_EQ(manager.GetDatabaseMax(), 3);
    ASSERT_TRUE(manager.LoadFileList());
    EXPECT_EQ(ListedKeys(), (std::vector<int>{1, 2, 3}));
    int key = 1;
    for (auto position = manager.GetFiles().GetHeadPosition(); position; position = position->pNext, ++key) {
        HDatabaseFileInfo* info = HItems<HDatabaseFileInfo>::ItemAt(position);
        HBasicString<> path;
        manager.BuildPath(path, info->fileName.GetText(), "Message", info->key);
        EXPECT_EQ(std::string(path.GetText()), "message/message" + std::to_string(key));
        EXPECT_FALSE(info->HasFile());
    }
    // Loading again keeps the list.
    ASSERT_TRUE(manager.LoadFileList());
    EXPECT_EQ(ListedKeys().size(), 3u);
}

TEST_F(DistManagerTest, AMissingOrTooSmallDatabaseMaxMeansTen)
{
    for (int stored : {0, -4}) {
        SCOPED_TRACE(stored);
        MakeCatalogue(stored);
        HDistDatabaseManager fresh;
        NameAsMessages(fresh);
        EXPECT_EQ(fresh.GetDatabaseMax(), 10);
        std::filesystem::remove(StoreFile("message/messagemgr"));
    }
}

TEST_F(DistManagerTest, DatabaseMaxMayGrowButNeverShrink)
{
    MakeCatalogue(3);
    manager.GetCatalogue().openMode = 3;
    EXPECT_EQ(ThrownCode<HServerException>([&] { manager.SetDatabaseMax(2); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { manager.SetDatabaseMax(-1); }), 101);
    EXPECT_EQ(manager.SetDatabaseMax(3), 3);
    EXPECT_NE(manager.SetDatabaseMax(5), 0);
    // This process goes on with the number it read.
    EXPECT_EQ(manager.GetDatabaseMax(), 3);
    ASSERT_TRUE(manager.LoadFileList());
    EXPECT_EQ(ListedKeys().size(), 3u);
    manager.CommitAll();
    manager.CloseAll();
    HDistDatabaseManager later;
    NameAsMessages(later);
    EXPECT_EQ(later.GetDatabaseMax(), 5);
}

TEST_F(DistManagerTest, LookupAnswersTheDataObjectOfAStoreThatExists)
{
    MakeCatalogue(3);
    MakeStore(2, 1000);
    const int opensBefore = services.opens;
    HValue text;
    text.SetString("2");
    for (const HValue& key : {Key(4), Key(99), Key(1), Key(0), Key(-1), text})
        EXPECT_EQ(manager.Lookup(key), nullptr) << key.GetString();
    // Keys above DatabaseMax, keys of no store and stores without file:
    // nothing but the catalogue was opened, and no store was made.
    EXPECT_EQ(services.opens, opensBefore + 1);
    EXPECT_FALSE(std::filesystem::exists(StoreFile("message/message1")));
    EXPECT_FALSE(std::filesystem::exists(StoreFile("message/message4")));
    HObject* found = manager.Lookup(Key(2));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(manager.GetEntryObject(Key(2), 0), found);
    EXPECT_EQ(InterfaceOf<HMap>(&manager)->Lookup(Key(2)), found);
}

TEST_F(DistManagerTest, StoresAreTriedNewFirstThenTheLongestUnchanged)
{
    MakeCatalogue(5);
    MakeStore(1, 4000);
    MakeStore(2, 3000);
    MakeStore(3, 3000);
    ASSERT_TRUE(manager.LoadFileList());
    // Existing stores by modification time, most recent first (equal times
    // in key order), then those still to make in key order.
    EXPECT_EQ(Keys(manager.GetTable()), (std::vector<int>{1, 2, 3, 4, 5}));
    std::vector<int> picked;
    while (HDatabaseFileInfo* info = manager.PickCandidate()) {
        picked.push_back(info->key.GetInt());
        info->lastOpenResult = HDatabaseFileInfo::kBusy;
        info->lastOpenTime = 1;
        if (!info->HasFile())
            info->size = 1;  // made meanwhile
    }
    EXPECT_EQ(picked, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(DistManagerTest, OpenAnyMakesAMissingStoreBeforeUsingAnExistingOne)
{
    MakeCatalogue(3);
    MakeStore(3, 1000);
    HDatabaseFileInfo* info = nullptr;
    EXPECT_EQ(manager.OpenAny(info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->key.GetInt(), 2);
    EXPECT_NE(info->GetObject("Message"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(StoreFile("message/message2")));
    EXPECT_FALSE(std::filesystem::exists(StoreFile("message/message1")));
}

// A store this process already opened (a message read through Lookup) must
// not make OpenAny give up while other stores are free.
TEST_F(DistManagerTest, OpenAnyAfterALookupStillFindsAFreeStore)
{
    MakeCatalogue(3);
    MakeStore(1, 1000);
    MakeStore(2, 2000);
    MakeStore(3, 3000);
    ASSERT_NE(manager.Lookup(Key(1)), nullptr);
    HDatabaseFileInfo* info = nullptr;
    EXPECT_EQ(manager.OpenAny(info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsOpen());
}

// Another process makes the chosen store first and holds it: the store is
// then busy like any held store, and another one is chosen at once.
TEST_F(DistManagerTest, LosingTheRaceToMakeAStoreMovesOnToAnother)
{
    MakeCatalogue(2);
    std::unique_ptr<HeldStores> winner;
    services.beforeCreate = [&] {
        if (!winner)
            winner = std::make_unique<HeldStores>(std::vector<std::string>{StoreFile("message/message2")}, 3, true);
    };
    const auto start = std::chrono::steady_clock::now();
    HDatabaseFileInfo* info = nullptr;
    EXPECT_EQ(manager.OpenAny(info), 1);
    ASSERT_NE(winner, nullptr);
    EXPECT_TRUE(winner->Holding());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->key.GetInt(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DistManagerTest, WhenEveryStoreIsBusyOpenAnyRetriesThenAnswersBusy)
{
    MakeCatalogue(2);
    MakeStore(1, 1000);
    MakeStore(2, 2000);
    HeldStores held({StoreFile("message/message1"), StoreFile("message/message2")});
    ASSERT_TRUE(held.Holding());
    services.opens = 0;
    const auto start = std::chrono::steady_clock::now();
    HDatabaseFileInfo* info = nullptr;
    EXPECT_EQ(manager.OpenAny(info), 2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 10.0);
    EXPECT_LT(seconds, 13.0);
    // Waits of 200 to 499 ms between tries: at least 20 and at most 60 tries.
    EXPECT_GE(services.opens, 1 + 20);
    EXPECT_LE(services.opens, 1 + 2 + 60);
    EXPECT_EQ(info, nullptr);
}

// Processes choosing stores at the same moment on a fresh installation: no
// two ever hold the same store, and those that find every store held wait
// for one to come free.
TEST_F(DistManagerTest, ProcessesChoosingAtOnceNeverShareAStore)
{
    MakeCatalogue(3);
    const std::string markers = scratch.Path();
    const bool allPassed = RunChildProcessesTogether(7, [&](int) {
        HDistDatabaseManager chooser;
        NameAsMessages(chooser);
        HDatabaseFileInfo* info = nullptr;
        if (chooser.OpenAny(info) != 1 || !info)
            return false;
        const std::string marker = markers + "/held-" + std::to_string(info->key.GetInt());
        const int fd = open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return false;  // another process holds the same store
        close(fd);
        AddObject(*info, getpid());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        unlink(marker.c_str());
        chooser.CommitAll();
        return chooser.CloseAll();
    });
    EXPECT_TRUE(allPassed);
    size_t objects = 0;
    for (int key = 1; key <= 3; ++key) {
        const std::string path = StoreFile("message/message" + std::to_string(key));
        if (!std::filesystem::exists(path))
            continue;
        const StoreReading reading = ReadStoreInPython(path);
        EXPECT_TRUE(reading.ok) << key;
        EXPECT_EQ(reading.integrity, "ok") << key;
        objects += reading.ids.size() - 2;  // the root and its "Message" child
    }
    EXPECT_EQ(objects, 7u);
}

// A request sets the mode of every store while it is read, before the
// catalogue is opened (or exists): the stores listed later open in it.
TEST_F(DistManagerTest, ModeOfEveryStoreHoldsForStoresListedLater)
{
    EXPECT_EQ(manager.SetFileMode(HValue(), 1), 1);
    MakeCatalogue(3);
    MakeStore(1, 1000);
    ASSERT_NE(manager.Lookup(Key(1)), nullptr);
    EXPECT_EQ(manager.FindFile(Key(1))->GetOpenMode(), HDatabase::kReadOnly);
    for (auto position = manager.GetFiles().GetHeadPosition(); position; position = position->pNext)
        EXPECT_EQ(HItems<HDatabaseFileInfo>::ItemAt(position)->openMode, 1);
}

TEST_F(DistManagerTest, SingleStoresAreClosedCommittedAndGivenTheirMode)
{
    MakeCatalogue(3);
    MakeStore(1, 1000);
    ASSERT_TRUE(manager.LoadFileList());
    EXPECT_EQ(manager.SetFileMode(HValue(), 1), 1);
    for (auto position = manager.GetFiles().GetHeadPosition(); position; position = position->pNext)
        EXPECT_EQ(HItems<HDatabaseFileInfo>::ItemAt(position)->openMode, 1);
    EXPECT_EQ(manager.SetFileMode(Key(1), 3), 3);
    EXPECT_EQ(manager.SetFileMode(Key(9), 3), 0);
    struct Case {
        const char* what;
        HValue key;
        int result;
    } closedCases[] = {{"empty key", HValue(), 1}, {"no such store", Key(9), 0}, {"closed store", Key(1), 0}};
    for (const Case& c : closedCases) {
        EXPECT_EQ(manager.CloseFile(c.key), c.result) << c.what;
        EXPECT_EQ(manager.CommitFile(c.key), c.result) << c.what;
    }
    ASSERT_NE(manager.Lookup(Key(1)), nullptr);
    HDatabaseFileInfo* info = manager.FindFile(Key(1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetOpenMode(), 3);
    const uint32_t id = AddObject(*info, 8);
    EXPECT_EQ(manager.CommitFile(Key(1)), 1);
    EXPECT_TRUE(info->IsOpen());
    EXPECT_EQ(manager.CloseFile(Key(1)), 1);
    EXPECT_FALSE(info->IsOpen());
    EXPECT_EQ(ReadStoreInPython(StoreFile("message/message1")).ids.back(), id);
}

} // namespace
