// Test fixture of the composite index: the field index's store, records of
// the database's record class (field values and stored properties), the
// sort definition's two lists as stored value lists, and keys built from
// records as the index builds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DBIndexTestSupport.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/records/HDBRecord.h"
#include "objects/model/HValues.h"

// A composite map record of the current form.
inline std::string CompositeIndexRecord(int32_t count, uint32_t root, uint16_t normalization, uint16_t comparison,
                                        uint32_t parts, uint32_t reverse)
{
    HDatabaseBuffer stream;
    stream.WriteDWord(parts);
    stream.WriteDWord(reverse);
    return IndexRecord(count, root, normalization, comparison) +
           std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// A composite key of the given values.
inline std::unique_ptr<HDBCompositeIndexItemWrap> CompositeKey(std::vector<HValue> values)
{
    auto key = std::make_unique<HDBCompositeIndexItemWrap>();
    key->GetValues() = std::move(values);
    return key;
}

class DBCompositeIndexTest : public DBIndexTest {
protected:
    // A stored value list, the named child of the root.
    HValues* NewList(const char* name, const std::vector<HValue>& values)
    {
        auto* list = dynamic_cast<HValues*>(store.CreateObject(HValues::kClassName));
        EXPECT_NE(list, nullptr);
        for (const HValue& value : values)
            list->Add(value);
        EXPECT_EQ(Root()->SetObject(name, list), 1);
        return list;
    }
    // A composite index over the parts with the reverse flags, with the
    // kinds as a stored record gives them.
    template <class Map = HDBCompositeIndexMap>
    Map* NewComposite(const std::vector<HValue>& parts, const std::vector<HValue>& reverse, uint16_t normalization = 1,
                      uint16_t comparison = 2, const char* name = "Composite")
    {
        auto* map = dynamic_cast<Map*>(store.CreateObject(Map::kClassName));
        EXPECT_NE(map, nullptr);
        ReadPayload(map, CompositeIndexRecord(0, 0, normalization, comparison, 0, 0));
        map->SetParts(NewList((std::string(name) + "FIDs").c_str(), parts));
        map->SetReverseFlags(NewList((std::string(name) + "Revs").c_str(), reverse));
        EXPECT_EQ(Root()->SetObject(name, map), 1);
        return map;
    }
    template <class Map = HDBCompositeIndexMap>
    Map* LoadComposite(const char* name = "Composite")
    {
        return dynamic_cast<Map*>(Root()->GetObject(name));
    }

    // A new stored database record with the field values and properties.
    HDBRecord* NewDBRecord(const std::vector<std::pair<uint32_t, HValue>>& fields,
                           const std::vector<std::pair<const char*, HValue>>& properties = {})
    {
        auto* record = dynamic_cast<HDBRecord*>(store.CreateObject("DBRecord"));
        EXPECT_NE(record, nullptr);
        EXPECT_EQ(records->Add(record), 1);
        record->SetProperty("RNumber", RecordNumberOf(record->GetID()));
        SetFields(record, fields, properties);
        return record;
    }
    static void SetFields(HDBRecord* record, const std::vector<std::pair<uint32_t, HValue>>& fields,
                          const std::vector<std::pair<const char*, HValue>>& properties = {})
    {
        for (const auto& [field, value] : fields) {
            if (value.GetTag() == HValue::kEmpty)
                record->RemoveValue(field);
            else
                record->SetValue(field, value);
        }
        for (const auto& [name, value] : properties)
            record->SetProperty(name, value);
    }
    HDBRecord* DBRecordOf(uint32_t id) { return dynamic_cast<HDBRecord*>(RecordOf(id)); }

    // The record's key in the map.
    static std::unique_ptr<HDBCompositeIndexItemWrap> KeyOfRecord(HDBCompositeIndexMap* map, HObject* record)
    {
        auto key = std::make_unique<HDBCompositeIndexItemWrap>();
        CompositeKeyOfRecord(*map, record, map->GetParts(), *key);
        return key;
    }
    static int AddRecord(HDBCompositeIndexMap* map, HDBRecord* record)
    {
        return map->Add(KeyOfRecord(map, record)->KeyValue(), record);
    }
};
