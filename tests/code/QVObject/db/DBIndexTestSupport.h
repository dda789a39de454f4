// Test fixture of the field index: a real SQLite store with a list of
// records (plain stored objects: the index only needs their ids), indexes
// made as named children of the root, with or without kinds read from a
// stored record, and walks that read the entries without loading records.
#pragma once

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/StoredUsers.h"
#include "DBDateTestSupport.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HValue.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

// A map record of the current form, as a stored index hands it over.
inline std::string IndexRecord(int32_t count, uint32_t root, uint16_t normalization, uint16_t comparison)
{
    HDatabaseBuffer stream;
    stream.WriteShort(1);
    stream.WriteShort(static_cast<int16_t>(0xFFFE));
    stream.WriteDWord(root);
    stream.WriteInt(count);
    stream.WriteShort(static_cast<int16_t>(normalization));
    stream.WriteShort(static_cast<int16_t>(comparison));
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// The older form: entry count and root id only.
inline std::string OlderIndexRecord(int32_t count, uint32_t root)
{
    HDatabaseBuffer stream;
    stream.WriteInt(count);
    stream.WriteDWord(root);
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// What the object writes as its stored payload.
template <class Stored>
std::string PayloadOf(Stored* object)
{
    HDatabaseBuffer stream;
    object->Write(stream);
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// Reads the payload into the object, as a load from the store does.
template <class Stored>
void ReadPayload(Stored* object, const std::string& payload)
{
    HDatabaseBuffer stream;
    stream.AttachMemory(payload.data(), static_cast<int32_t>(payload.size()));
    object->Read(stream);
}

// The record ids of a walk from the map's current flags' starting point
// (the empty key starts at the first entry of the walk).
template <class Map>
std::vector<uint32_t> IndexWalk(Map* map)
{
    std::vector<uint32_t> ids;
    if (!map->Seek(HValue::GetNullValue(), 0))
        return ids;
    while (map->HasNextEntry())
        ids.push_back(map->GetRoot()->Next(nullptr)->GetID());
    return ids;
}

// The record ids of a walk from the probe in the map's current direction.
template <class Map>
std::vector<uint32_t> SeekWalk(Map* map, const HValue& probe)
{
    std::vector<uint32_t> ids;
    if (map->Seek(probe, 0))
        while (map->HasNextEntry())
            ids.push_back(map->GetRoot()->Next(nullptr)->GetID());
    return ids;
}

// The map holds these entries, walked first to last and last to first;
// the map is left walking back, as after a load.
template <class Map>
void ExpectWalks(Map* map, const std::vector<uint32_t>& ascending)
{
    ASSERT_EQ(map->GetEntryCount(), static_cast<int32_t>(ascending.size()));
    map->SetReverse(0);
    EXPECT_EQ(IndexWalk(map), ascending) << "first to last";
    map->SetReverse(1);
    EXPECT_EQ(IndexWalk(map), std::vector<uint32_t>(ascending.rbegin(), ascending.rend())) << "last to first";
}

// The ids of the row set's current page.
inline std::vector<uint32_t> PageIDs(HObject* rowSet)
{
    std::vector<uint32_t> ids;
    HIterator* iterator = dynamic_cast<HCollection*>(rowSet)->GetIterator();
    while (iterator->HasNext())
        ids.push_back(iterator->GetNext()->GetID());
    return ids;
}

class DBIndexTest : public ::testing::Test {
protected:
    // The collations follow the process's ICU default locale, which the
    // program sets to Japanese before anything makes a collator.
    static void SetUpTestSuite()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("ja_JP"), status);
        RegisterDatabaseClasses();
    }

    void SetUp() override
    {
        ASSERT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
        records = AddRootChild<HContainerList>(store, "Records", "List");
    }
    void TearDown() override { store.Close(nullptr); }

    std::string Path() const { return scratch / "index.dbmx"; }
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }

    // A new stored record, numbered apart from its id as the row set names
    // page boundaries by number.
    HTarget* NewRecord()
    {
        auto* record = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(records->Add(record), 1);
        record->SetProperty("RNumber", RecordNumberOf(record->GetID()));
        return record;
    }
    static int32_t RecordNumberOf(uint32_t id) { return static_cast<int32_t>(id) * 3 + 1; }
    static uint32_t RecordIDOfNumber(int32_t number) { return static_cast<uint32_t>(number - 1) / 3; }
    HTarget* RecordOf(uint32_t id) { return dynamic_cast<HTarget*>(records->GetByID(id)); }

    // A new index of the class, made the named child of the root; with
    // kinds, they are read from a stored record first.
    template <class Map = HDBIndexMap>
    Map* NewIndex(const char* name = "Index")
    {
        auto* map = dynamic_cast<Map*>(store.CreateObject(Map::kClassName));
        EXPECT_NE(map, nullptr);
        EXPECT_EQ(Root()->SetObject(name, map), 1);
        return map;
    }
    template <class Map = HDBIndexMap>
    Map* NewIndexWithKinds(uint16_t normalization, uint16_t comparison, const char* name = "Index")
    {
        auto* map = dynamic_cast<Map*>(store.CreateObject(Map::kClassName));
        EXPECT_NE(map, nullptr);
        ReadPayload(map, IndexRecord(0, 0, normalization, comparison));
        EXPECT_EQ(Root()->SetObject(name, map), 1);
        return map;
    }
    template <class Map = HDBIndexMap>
    Map* LoadIndex(const char* name = "Index")
    {
        return dynamic_cast<Map*>(Root()->GetObject(name));
    }

    // Commits, drops every loaded object and loads the root again.
    void Reload()
    {
        ASSERT_TRUE(store.CommitAndReload(1)) << store.GetErrorText();
        records = dynamic_cast<HContainerList*>(Root()->GetObject("Records"));
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    HContainerList* records = nullptr;
};
