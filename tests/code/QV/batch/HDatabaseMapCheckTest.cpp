// The map check of both loaders (flag 4) over stores written through the
// object model: a string map and a shared calendar deep enough to have
// inner nodes, a dword map, an empty time-stamp map and plain objects pass;
// the same store with one node of the string map or of the calendar
// deleted, or with one object entered under a second key, fails at that map
// and only there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

class MapCheckRecorder : public HDatabaseLoaderEventHandler {
public:
    int OnLoaderEvent(HDatabaseLoader&, int eventId, HDatabase*, uint32_t objectId,
                      const HDatabaseLoaderEvent& event) override
    {
        if (eventId == HDatabaseLoader::kMapsPassed)
            passed.push_back(objectId);
        if (eventId == HDatabaseLoader::kMapsFailed)
            failed.push_back(objectId);
        if (eventId == HDatabaseLoader::kFinished && event.data)
            counts = *static_cast<const HDatabaseLoadCounts*>(event.data);
        return HDatabaseLoader::kGoOn;
    }
    std::vector<uint32_t> passed;
    std::vector<uint32_t> failed;
    HDatabaseLoadCounts counts;
};

// One store format: how a store of it is made and how it is walked.
struct MapCheckFormat {
    const char* name;
    const char* file;
    std::function<std::unique_ptr<HDatabase>()> makeStore;
    std::function<int(const char*, int, HDatabaseLoaderEventHandler*)> load;
};

template <class Loader>
int LoadWith(const char* path, int flags, HDatabaseLoaderEventHandler* handler)
{
    Loader loader;
    loader.SetEventHandler(HDatabaseLoader::kAllEvents, handler);
    return loader.Load(path, flags);
}

const MapCheckFormat kMapCheckFormats[] = {
    {"block format", "s.odb",
     [] { return std::make_unique<HOdbDatabase>(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize); },
     LoadWith<HOdbDatabaseLoader>},
    {"SQLite", "s.odbx", [] { return std::make_unique<HSQLiteDatabase>(); }, LoadWith<HSQLiteDatabaseLoader>},
};

enum class MapDamage { kNone, kMissingNode, kTwiceIndexed, kMissingCalendarNode };

// Enough entries for the string map and the calendar's one-off index to
// split into several leaves below an inner root.
constexpr int kNames = 250;
constexpr int kSpots = 120;

// The id of the first node below a root of more than one level.
template <class Tree>
uint32_t FirstChildOf(Tree& tree)
{
    EXPECT_TRUE(tree.LoadRoot());
    EXPECT_GT(tree.GetRoot()->GetLevel(), 0) << "the map needs inner nodes";
    auto& items = tree.GetRoot()->GetItems();
    return items.ItemAt(items.GetHeadPosition())->GetID();
}

class MapCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    std::string Path(const MapCheckFormat& format) const { return scratch.Path() + "/" + format.file; }

    // The store, then the damage done through the store itself.
    void MakeStore(const MapCheckFormat& format, MapDamage damage)
    {
        const std::string path = Path(format);
        std::remove(path.c_str());
        userIDs.clear();
        std::unique_ptr<HDatabase> store = format.makeStore();
        ASSERT_TRUE(store->Create(path.c_str(), 3, nullptr));
        auto* names = dynamic_cast<HStringMap*>(store->CreateObject("StringMap"));
        ASSERT_EQ(store->SetObject("Names", names), 1);
        auto* calendar = dynamic_cast<HCalendarMap*>(store->CreateObject("SharedCalendarMap"));
        ASSERT_EQ(store->SetObject("Calendar", calendar), 1);
        HPersist* first = nullptr;
        for (int index = 0; index < kNames; ++index) {
            HPersist* user = store->CreateObject("User");
            char key[16];
            std::snprintf(key, sizeof key, "name%03d", index);
            ASSERT_EQ(names->Add(HValue().SetString(key), user), 1);
            if (!first)
                first = user;
            userIDs.push_back(user->GetID());
            if (index < kSpots) {
                const HDate day{2026, 1, static_cast<uint8_t>(1 + index % 28)};
                calendar->AddSpot(HDateTime{day, HTime::None()}, HDateTime{day, HTime::None()}, user);
                calendar->GetSpotMap().CountAdded();
            }
        }
        auto* numbers = dynamic_cast<HDWordMap*>(store->CreateObject("DWordMap"));
        ASSERT_EQ(store->SetObject("Numbers", numbers), 1);
        for (int index = 0; index < 5; ++index)
            ASSERT_EQ(numbers->Add(HValue().SetInt(index * 7), store->CreateObject("User")), 1);
        ASSERT_EQ(store->SetObject("Stamps", store->CreateObject("TimeStampMap")), 1);
        if (damage == MapDamage::kTwiceIndexed) {
            ASSERT_EQ(names->Insert(HValue().SetString("zzz"), first), 1);
        }
        namesID = names->GetID();
        calendarID = calendar->GetID();
        childID = FirstChildOf(*names);
        const uint32_t spotChildID = FirstChildOf(calendar->GetSpotMap());
        ASSERT_TRUE(store->Commit(1));
        ASSERT_TRUE(store->Close(nullptr));
        if (damage == MapDamage::kMissingNode || damage == MapDamage::kMissingCalendarNode) {
            // The node goes from a fresh open, where nothing holds it loaded:
            // a loaded node whose id is deleted would be nobody's to free.
            std::unique_ptr<HDatabase> damaged = format.makeStore();
            ASSERT_TRUE(damaged->Open(path.c_str(), 3, nullptr, 0, nullptr));
            ASSERT_TRUE(damaged->DeleteID(damage == MapDamage::kMissingNode ? childID : spotChildID));
            ASSERT_TRUE(damaged->Commit(1));
            ASSERT_TRUE(damaged->Close(nullptr));
        }
    }

    ScratchDirectory scratch;
    uint32_t namesID = 0;
    uint32_t calendarID = 0;
    uint32_t childID = 0;
    std::vector<uint32_t> userIDs;
};

} // namespace

TEST_F(MapCheckTest, ASoundStorePassesForEveryObject)
{
    for (const MapCheckFormat& format : kMapCheckFormats) {
        SCOPED_TRACE(format.name);
        MakeStore(format, MapDamage::kNone);
        MapCheckRecorder recorder;
        EXPECT_EQ(format.load(Path(format).c_str(), HDatabaseLoader::kCheckMaps, &recorder), 1);
        EXPECT_TRUE(recorder.failed.empty());
        EXPECT_EQ(static_cast<int>(recorder.passed.size()), recorder.counts.foundCount);
        EXPECT_GT(recorder.counts.foundCount, kNames);
        EXPECT_EQ(recorder.counts.faultCount, 0);
        // With the loads as well the walk is as sound.
        MapCheckRecorder both;
        EXPECT_EQ(format.load(Path(format).c_str(), HDatabaseLoader::kCheckMaps | HDatabaseLoader::kLoadObjects, &both),
                  1);
        EXPECT_TRUE(both.failed.empty());
    }
}

TEST_F(MapCheckTest, ADamagedMapFailsAndOnlyIt)
{
    struct Case {
        const char* what;
        MapDamage damage;
        bool calendarFails;
    };
    const Case cases[] = {
        {"a child node is missing", MapDamage::kMissingNode, false},
        {"an object sits in two leaf entries", MapDamage::kTwiceIndexed, false},
        {"a node of the calendar's one-off index is missing", MapDamage::kMissingCalendarNode, true},
    };
    for (const MapCheckFormat& format : kMapCheckFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            MakeStore(format, c.damage);
            MapCheckRecorder recorder;
            EXPECT_EQ(format.load(Path(format).c_str(), HDatabaseLoader::kCheckMaps, &recorder), 0);
            EXPECT_EQ(recorder.failed, std::vector<uint32_t>{c.calendarFails ? calendarID : namesID});
            EXPECT_EQ(recorder.counts.faultCount, 1);
            EXPECT_EQ(static_cast<int>(recorder.passed.size()), recorder.counts.foundCount - 1);
            // Without flag 4 the same store walks clean: the fault is the map's.
            MapCheckRecorder unchecked;
            EXPECT_EQ(format.load(Path(format).c_str(), HDatabaseLoader::kLoadObjects, &unchecked), 1);
        }
    }
}

TEST_F(MapCheckTest, ObjectsThatAreNoMapsAndEmptyMapsPass)
{
    const MapCheckFormat& format = kMapCheckFormats[1];
    std::unique_ptr<HDatabase> store = format.makeStore();
    ASSERT_TRUE(store->Create(Path(format).c_str(), 3, nullptr));
    HPersist* empty = store->CreateObject("StringMap");
    ASSERT_EQ(store->SetObject("Empty", empty), 1);
    EXPECT_EQ(HDatabaseLoader::CheckMap(empty), 1);
    EXPECT_EQ(HDatabaseLoader::CheckMap(store->CreateObject("User")), 1);
    EXPECT_EQ(HDatabaseLoader::CheckMap(store->GetRoot()), 1);
}

TEST_F(MapCheckTest, WhatTheCheckLoadsItUnloadsAgain)
{
    for (const MapCheckFormat& format : kMapCheckFormats) {
        SCOPED_TRACE(format.name);
        MakeStore(format, MapDamage::kNone);
        std::unique_ptr<HDatabase> store = format.makeStore();
        ASSERT_TRUE(store->Open(Path(format).c_str(), 1, nullptr, 0, nullptr));
        HPersist* names = store->LoadObject(namesID, nullptr, nullptr);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(HDatabaseLoader::CheckMap(names), 1);
        // An object the store still held would come from its cache.
        std::vector<uint32_t> ids = userIDs;
        ids.push_back(childID);
        for (const uint32_t id : ids) {
            int loadedNow = 0;
            ASSERT_NE(store->LoadObject(id, &loadedNow, nullptr), nullptr) << id;
            EXPECT_EQ(loadedNow, 1) << id;
        }
        EXPECT_TRUE(store->Close(nullptr));
    }
}
