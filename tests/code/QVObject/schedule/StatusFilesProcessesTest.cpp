// Twenty request processes at once against the status files: each stamps
// its time card and sets its presence through the schedule's own operations
// on a real store, commits it and flushes the status files as a request
// does; all of them stamp one shared user too, over and over. Each flush
// must look whole to a reader that holds the folder lock.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "ChildProcesses.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/PresenceLogic.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TimeCardTestSystem.h"
#include "platform/FolderLock.h"

namespace {

constexpr int kProcesses = 20;
constexpr int kRounds = 25;
constexpr uint32_t kShared = 1000;

class StampingUser : public HObject {
public:
    explicit StampingUser(uint32_t userId) : id(userId) {}
    uint32_t GetID() const override { return id; }

    uint32_t id;
};

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        }
        closedir(directory);
    }
    return names;
}

// The number of files in the user's folder of the word, counted while the
// folder lock of the word is held.
size_t CountLocked(const std::string& files, const char* word, uint32_t user)
{
    const int lock = LockFolderExclusive((files + "/" + word).c_str());
    const size_t count = Names(files + "/" + word + "/" + std::to_string(user)).size();
    UnlockFolder(lock);
    return count;
}

// One request process: its own store with the settings root, the presence
// board mirroring stamps. False when anything failed or a locked reader saw
// the shared user's presence folder other than with one file. (A time-card
// arrival removes the files its stamp found, so the shared card day may keep
// another process's arrival.)
bool StampAsOneProcess(const std::string& files, int index)
{
    HSQLiteDatabase store;
    if (!store.Create((files + "/process" + std::to_string(index) + ".odbx").c_str(), 3, nullptr))
        return false;
    auto* root = static_cast<HTarget*>(store.GetRoot());
    for (const char* name : {"Quaden", "Personal", "CalendarRoot"})
        root->SetObject(name, store.CreateObject("Object"));
    root->GetObject("CalendarRoot")->SetProperty("SyncWhere", 1);
    TimeCardTestSystem system(store);
    system.files = files;
    StampingUser own(index + 1);
    StampingUser shared(kShared);
    const HDate day = Date(2023, 3, 9);
    try {
        system.user = &own;
        StampTimeCard(day, "PIn", Time(8, index));
        SetUserWhere(own.id, "会議室", std::to_string(index).c_str(), "内線");
        HObject* entry = FindCalendarUserEntry(own.id);
        if (!entry || std::string(entry->GetObject("Where")->GetProperty("Detail")->GetString()) != std::to_string(index))
            return false;
        for (int round = 0; round < kRounds; ++round) {
            system.user = &shared;
            StampTimeCard(day, "PIn", Time(9 + round % 12, index));
            if (!store.Commit(0))
                return false;
            HTimeCardStatusFileManager::GetInstance().Flush();
            HWhereStatusFileManager::GetInstance().Flush();
            if (CountLocked(files, "Where", kShared) != 1)
                return false;
        }
    } catch (const HException&) {
        return false;
    }
    return true;
}

class StatusFilesProcesses : public testing::Test {
protected:
    void SetUp() override { RegisterTimeCardClasses(); }
    std::set<std::string> Folder(const char* word, uint32_t user) const
    {
        return Names(scratch / (std::string(word) + "/" + std::to_string(user)));
    }

    ScratchDirectory scratch;
};

TEST_F(StatusFilesProcesses, TwentyProcessesStampingAtOnceLoseNothing)
{
    const std::string files = scratch.Path();
    ASSERT_TRUE(RunChildProcessesTogether(kProcesses, [&](int index) { return StampAsOneProcess(files, index); }));
    for (int index = 0; index < kProcesses; ++index) {
        char name[32];
        snprintf(name, sizeof name, "2023030908%02d", index);
        EXPECT_EQ(Folder("TimeCard", index + 1), std::set<std::string>{std::string(name) + ".01"});
        EXPECT_EQ(Folder("Where", index + 1), std::set<std::string>{std::string(name) + "00.01"});
    }
    EXPECT_FALSE(Folder("TimeCard", kShared).empty());
    EXPECT_EQ(Folder("Where", kShared).size(), 1U);
}

} // namespace
