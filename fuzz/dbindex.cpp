// Stored field and composite index records as a damaged or hostile
// database store hands them over: a map record of either form, or a node
// record. A record either
// reads or is refused with the object model's exception; a map always
// writes the current form, with the kinds it read, or the legacy order and
// no normalisation for the older form; what is written reads back and
// writes the same bytes again. The keys of a node order the same way round
// from either side under any comparison kind (for composite keys, under
// directions taken from the input), and a normalising map's key form is
// stable.
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexKeys.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "objects/model/HArgs.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HObjectRegistry.h"

namespace {

const char* const kClassNames[] = {"DBIndexMap",          "IndexRelation",          "DBIndexNode",
                                   "DBIndexRelationNode", "DBCompositeIndexMap",    "CompositeIndexRelation",
                                   "DBCompositeIndexNode", "DBCompositeIndexRelationNode"};

struct Registered {
    MemoryStore store;

    Registered()
    {
        RegisterDatabaseClasses();
        store.Create("", 3, nullptr);
    }
};

Registered& GetRegistered()
{
    static Registered registered;
    return registered;
}

uint32_t LittleEndianAt(const std::string& bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= (at + i < bytes.size() ? static_cast<uint8_t>(bytes[at + i]) : 0u) << (8 * i);
    return value;
}

int Sign(int32_t order)
{
    return (order > 0) - (order < 0);
}

// The composite map writes the parts and reverse list ids after the field
// index's record, in either form.
template <class Map>
void CheckMap(Map& map, const std::string& payload, const std::string& written, size_t lists)
{
    FUZZ_CHECK(written.size() == 16 + lists);
    FUZZ_CHECK(written.compare(0, 4, std::string("\x01\x00\xFE\xFF", 4)) == 0);
    size_t listsAt = 8;
    if (LittleEndianAt(payload, 0, 4) >> 16 == 0xFFFE) {
        FUZZ_CHECK(map.GetRootID() == LittleEndianAt(payload, 4, 4));
        FUZZ_CHECK(static_cast<uint32_t>(map.GetEntryCount()) == LittleEndianAt(payload, 8, 4));
        FUZZ_CHECK(static_cast<uint32_t>(map.GetNormalizationKind()) == LittleEndianAt(payload, 12, 2));
        FUZZ_CHECK(static_cast<uint32_t>(map.GetComparisonKind()) == LittleEndianAt(payload, 14, 2));
        listsAt = 16;
    } else {
        FUZZ_CHECK(static_cast<uint32_t>(map.GetEntryCount()) == LittleEndianAt(payload, 0, 4));
        FUZZ_CHECK(map.GetRootID() == LittleEndianAt(payload, 4, 4));
        FUZZ_CHECK(map.GetComparisonKind() == HDBIndexMap::kLegacyOrder);
        FUZZ_CHECK(map.GetNormalizationKind() == HDBIndexMap::kNoNormalization);
    }
    if constexpr (std::is_same_v<Map, HDBCompositeIndexMap>) {
        FUZZ_CHECK(map.GetPartsID() == LittleEndianAt(payload, listsAt, 4));
        FUZZ_CHECK(map.GetReverseID() == LittleEndianAt(payload, listsAt + 4, 4));
    }
}

// Two orders of the same pair are opposite, unless the collation failed or
// an object value (which equals only itself) took part.
template <class Compare>
void CheckOrders(size_t count, Compare compare)
{
    for (size_t a = 0; a < count; ++a) {
        const int32_t self = compare(a, a);
        FUZZ_CHECK(self == 0 || self == INT32_MIN);
        for (size_t b = 0; b < count; ++b) {
            const int32_t forward = compare(a, b);
            const int32_t backward = compare(b, a);
            if (forward != INT32_MIN && backward != INT32_MIN)
                FUZZ_CHECK(Sign(forward) == -Sign(backward));
        }
    }
}

bool HoldsObjectValue(const std::vector<HValue>& values)
{
    for (const HValue& value : values)
        if (value.GetTag() == HValue::kObject)
            return true;
    return false;
}

// A normalising map's key form is stable and keeps the kind.
void CheckNormalization(const std::vector<HValue>& keys, int comparison, int normalization)
{
    const std::unique_ptr<HPersist> made(CreateRegisteredObject(HDBIndexMap::kClassName, &GetRegistered().store));
    auto& map = dynamic_cast<HDBIndexMap&>(*made);
    HDatabaseBuffer kinds;
    kinds.WriteShort(1);
    kinds.WriteShort(static_cast<int16_t>(0xFFFE));
    kinds.WriteDWord(0);
    kinds.WriteInt(0);
    kinds.WriteShort(static_cast<int16_t>(normalization));
    kinds.WriteShort(static_cast<int16_t>(comparison));
    const std::string record(kinds.GetBuffer(), static_cast<size_t>(kinds.GetPosition()));
    HDatabaseBuffer stream;
    stream.AttachMemory(record.data(), static_cast<int32_t>(record.size()));
    map.Read(stream);
    for (const HValue& key : keys) {
        HValue once(key);
        map.NormalizeKey(once);
        HValue twice(once);
        map.NormalizeKey(twice);
        FUZZ_CHECK(once.GetTag() == key.GetTag());
        if (once.GetTag() == HValue::kString)
            FUZZ_CHECK(std::strcmp(once.GetText(), twice.GetText()) == 0);
    }
}

// At most 16 keys, each against each under the kind.
void CheckKeys(HDBIndexNode& node, int comparison, int normalization)
{
    std::vector<HValue> keys;
    for (auto position = node.GetItems().GetHeadPosition(); position && keys.size() < 16; position = position->pNext)
        keys.push_back(HDBIndexNode::Items::ItemAt(position)->GetKey());
    CheckOrders(keys.size(), [&](size_t a, size_t b) {
        const bool objects = keys[a].GetTag() == HValue::kObject || keys[b].GetTag() == HValue::kObject;
        return objects && a != b ? 0 : CompareIndexKeys(keys[a], keys[b], comparison);
    });
    CheckNormalization(keys, comparison, normalization);
}

// The same for composite keys: directions % 4 parts in the reverse list,
// each descending by a bit of directions / 4.
void CheckCompositeKeys(HDBCompositeIndexNode& node, int comparison, int normalization, uint8_t directions)
{
    std::vector<HDBCompositeIndexItem*> keys;
    std::vector<HValue> values;
    for (auto position = node.GetItems().GetHeadPosition(); position && keys.size() < 16; position = position->pNext) {
        HDBCompositeIndexItem* item = HDBCompositeIndexNode::Items::ItemAt(position);
        if (HoldsObjectValue(item->GetValues()))
            continue;
        keys.push_back(item);
        values.insert(values.end(), item->GetValues().begin(), item->GetValues().end());
    }
    HArgs reverse;
    for (int part = 0; part < directions % 4; ++part)
        reverse.Add(HValue().SetInt((directions / 4 >> part) & 1));
    CheckOrders(keys.size(), [&](size_t a, size_t b) {
        return CompareCompositeKeys(*keys[a], *keys[b], reverse, comparison);
    });
    CheckNormalization(values, comparison, normalization);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registered& registered = GetRegistered();
    FuzzInput input(data, size);
    const char* name = kClassNames[input.TakeByte() % std::size(kClassNames)];
    // The comparison byte's tens give a composite node's directions.
    const uint8_t comparisonByte = input.TakeByte();
    const int comparison = comparisonByte % 10;
    const int normalization = input.TakeByte() % 10;
    const uint8_t directions = comparisonByte / 10;
    const std::string payload = input.TakeRest();

    const std::unique_ptr<HPersist> first = ReadRegisteredRecord(name, &registered.store, payload);
    if (!first)
        return 0;
    const std::string written = WriteRecord(*first);
    if (auto* map = dynamic_cast<HDBIndexMap*>(first.get()))
        CheckMap(*map, payload, written, 0);
    if (auto* map = dynamic_cast<HDBCompositeIndexMap*>(first.get()))
        CheckMap(*map, payload, written, 8);
    CheckRecordReadsBack(name, &registered.store, written);
    if (auto* node = dynamic_cast<HDBIndexNode*>(first.get()))
        CheckKeys(*node, comparison, normalization);
    if (auto* node = dynamic_cast<HDBCompositeIndexNode*>(first.get()))
        CheckCompositeKeys(*node, comparison, normalization, directions);
    return 0;
}
