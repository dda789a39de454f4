// Stores whose records were damaged one way at a time: a sample store holds
// every kind of stored object (B-trees of every node class deep enough to
// have inner nodes); each case damages one record (truncated; a 32-bit field
// overwritten with a count, length, tag, level or id, among them ids of the
// record itself, of a sibling node, of its tree's root and of another tree's
// node; another class name), then loads the store in strict and in lenient
// reading, walks every object from the root and purges the calendars. Every
// case must end in an error the object model reports or in a sound result:
// a crash, a hang or a runaway allocation kills the child process that runs
// the cases, and the test names the case it died in.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoundedChild.h"
#include "CalendarFixture.h"
#include "MemoryStore.h"
#include "StreamSettings.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/access/HAccess.h"
#include "objects/btree/HBTreeRecord.h"
#include "objects/calendar/HBannerMap.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HDateMap.h"
#include "objects/model/HProjectValues.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelation.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/HValues.h"
#include "objects/store/StoredString.h"

namespace {

// Enough entries for a root of level 1 over two leaves.
constexpr int kTreeEntries = 101;

template <class T>
T* Make(HDatabase& store)
{
    return dynamic_cast<T*>(store.CreateObject(T::kClassName));
}

HTarget* NewEvent(HDatabase& store, int number)
{
    HTarget* event = Make<HTarget>(store);
    event->SetProperty("N", IntValue(number));
    return event;
}

// A map of kTreeEntries keys over a few shared objects (the map does not
// take them over: they belong to the root's "Shared" list).
void FillMap(HMap* map, const std::vector<HPersist*>& shared, HValue (*key)(int))
{
    for (int i = 0; i < kTreeEntries; ++i)
        ASSERT_EQ(map->Insert(key(i), shared[i % shared.size()]), 1);
}

MemoryStore::Records BuildSampleStore()
{
    RegisterCalendarClasses();
    RegisterBTreeApplicationClasses();
    MemoryStore store;
    EXPECT_TRUE(store.Create("memory", 3, nullptr));
    auto* root = static_cast<HTarget*>(store.GetRoot());
    root->SetProperty("Title", TextValue("件名"));
    root->SetProperty("When", DateValue(2024, 2, 29));

    auto* calendar = Make<HCalendarMap>(store);
    root->SetObject("Calendar", calendar);
    for (int i = 0; i < kTreeEntries; ++i) {
        Args day = DayArgs(MakeDate(2020 + i % 3, 1 + i % 12, 1 + i % 28), 9, 10);
        EXPECT_EQ(calendar->AddNewEvent(day, NewEvent(store, i)), 1);
        Args series = RegularArgs(MakeDate(2019, 1 + i % 12, 1), MakeDate(2021, 1, 1 + i % 28), 9, 10, "day", 0);
        EXPECT_EQ(calendar->AddNewEvent(series, NewEvent(store, i)), 1);
    }
    auto* banners = Make<HBannerMap>(store);
    root->SetObject("Banners", banners);
    for (int i = 0; i < 3; ++i) {
        Args span{DateValue(2020, 1 + i, 1), DateValue(2020, 1 + i, 5)};
        EXPECT_EQ(banners->AddNewEvent(span, NewEvent(store, i)), 1);
    }

    auto* shared = Make<HContainerList>(store);
    root->SetObject("Shared", shared);
    std::vector<HPersist*> members;
    for (int i = 0; i < 3; ++i) {
        HTarget* member = NewEvent(store, i);
        shared->AddTail(member);
        members.push_back(member);
    }
    auto* dwords = Make<HDWordMap>(store);
    root->SetObject("DWords", dwords);
    FillMap(dwords, members, [](int i) { return IntValue(i * 7); });
    auto* strings = Make<HStringMap>(store);
    root->SetObject("Strings", strings);
    FillMap(strings, members, [](int i) { return TextValue(("key" + std::to_string(i)).c_str()); });
    auto* stamps = Make<HTimeStampMap>(store);
    root->SetObject("Stamps", stamps);
    FillMap(stamps, members, [](int i) { return HValue().SetTimeStamp(1700000000 + i * 60); });
    auto* dates = Make<HDateMap>(store);
    root->SetObject("Dates", dates);
    FillMap(dates, members, [](int i) { return DateValue(2000 + i, 1, 1); });
    auto* set = Make<HTreeSet>(store);
    root->SetObject("Set", set);
    for (int i = 0; i < 3; ++i)
        set->Add(NewEvent(store, i));

    auto* large = Make<HBTreeRecord>(store);
    root->SetObject("Large", large);
    for (int i = 0; i < kTreeEntries; ++i)
        large->SetValue(static_cast<uint32_t>(i + 1), i % 2 ? IntValue(i) : TextValue("値"));
    auto* record = Make<HRecord>(store);
    root->SetObject("Record", record);
    record->SetValue(3, DateValue(2024, 1, 1));
    record->SetValue(9, TextValue("text"));
    auto* values = Make<HValues>(store);
    root->SetObject("Values", values);
    values->Add(IntValue(5));
    values->Add(TextValue("五"));
    values->Add(HValue().SetReal(0.5));
    values->Add(DateTimeValue(At(2024, 1, 1, 9, 30)));
    auto* project = Make<HProjectValues>(store);
    root->SetObject("Project", project);
    project->Add(TextValue("p"));
    root->SetObject("Access", Make<HAccess>(store));

    HTarget* owner = NewEvent(store, 0);
    root->SetObject("Owner", owner);
    HTarget* partner = NewEvent(store, 1);
    root->SetObject("Partner", partner);
    EXPECT_EQ(owner->AddRelation("Partner", partner, "PartnerOf", RELATION_PEER), 1);
    auto* group = Make<HRelationList>(store);
    EXPECT_EQ(owner->AddRelation("Group", group, "GroupOf", RELATION_LIST), 1);
    group->Add(partner);

    EXPECT_TRUE(store.Commit(0));
    MemoryStore::Records records = store.GetRecords();
    store.Close(nullptr);
    return records;
}

// The parts of a stored record.
struct RecordView {
    std::string className;
    size_t payload = 0;  // offset of the first payload byte
};

RecordView View(const std::string& record)
{
    uint32_t first = 0;
    std::memcpy(&first, record.data() + 8, 4);
    uint16_t high = 0;
    std::memcpy(&high, record.data() + 12, 2);
    const auto length = static_cast<size_t>(CurrentStringLength(first, high));
    return {record.substr(8 + kStringHeaderSize, length), 8 + kStringHeaderSize + length};
}

void PatchLength(std::string& record)
{
    const uint32_t length = static_cast<uint32_t>(record.size());
    std::memcpy(record.data(), &length, 4);
}

std::string WithClassName(const std::string& record, const std::string& className)
{
    unsigned char header[kStringHeaderSize];
    EncodeStringHeader(static_cast<uint32_t>(className.size()), header);
    std::string changed = record.substr(0, 8) + std::string(reinterpret_cast<char*>(header), kStringHeaderSize) +
                          className + record.substr(View(record).payload);
    PatchLength(changed);
    return changed;
}

struct DamageCase {
    std::string name;
    uint32_t id;
    std::string record;
};

// The records a class of record is represented by: its first and its last
// two (for node classes a first leaf, the root grown above it and the leaf
// split off beside it).
std::vector<uint32_t> Representatives(const MemoryStore::Records& records)
{
    std::map<std::string, std::vector<uint32_t>> byClass;
    for (const auto& [id, record] : records)
        byClass[View(record).className].push_back(id);
    std::set<uint32_t> chosen;
    for (const auto& [className, ids] : byClass) {
        chosen.insert(ids.front());
        chosen.insert(ids[ids.size() - 1]);
        if (ids.size() > 2)
            chosen.insert(ids[ids.size() - 2]);
    }
    return {chosen.begin(), chosen.end()};
}

// The first (or last) record of the class other than the given one: for a
// node, a sibling or the root above it. 0 when there is none.
uint32_t OtherOfClass(const MemoryStore::Records& records, const std::string& className, uint32_t id, bool last)
{
    uint32_t found = 0;
    for (const auto& [other, record] : records)
        if (other != id && View(record).className == className && (last || !found))
            found = other;
    return found;
}

// A node of a tree of another kind.
uint32_t OtherTreeNode(const MemoryStore::Records& records, const std::string& className)
{
    const std::string other = className == "DWordNode" ? "SpotNode" : "DWordNode";
    return OtherOfClass(records, other, 0, true);
}

std::vector<DamageCase> CasesFor(const MemoryStore::Records& records, uint32_t id)
{
    const std::string& record = records.at(id);
    const RecordView view = View(record);
    const std::string where = view.className + " " + std::to_string(id);
    std::vector<DamageCase> cases;
    const size_t payloadSize = record.size() - view.payload;

    for (size_t keep : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{9}, payloadSize / 2,
                        payloadSize - 1}) {
        if (keep >= payloadSize)
            continue;
        std::string cut = record.substr(0, view.payload + keep);
        PatchLength(cut);
        cases.push_back({where + " cut to " + std::to_string(keep), id, cut});
        // A first count of two billion over what is left.
        if (keep >= 4) {
            const uint32_t huge = 0x7FFFFFFF;
            std::memcpy(cut.data() + view.payload, &huge, 4);
            cases.push_back({where + " cut to " + std::to_string(keep) + " after a huge count", id, cut});
        }
    }
    cases.push_back({where + " length field off", id, record.substr(0, record.size() - 1)});
    std::string otherID = record;
    otherID[4] ^= 0x40;
    cases.push_back({where + " envelope id", id, otherID});

    const uint32_t planted[] = {0,
                                1,
                                99,
                                0x7FFFFFFF,
                                0xFFFFFFFF,
                                0x80000000,
                                id,
                                OtherOfClass(records, view.className, id, false),
                                OtherOfClass(records, view.className, id, true),
                                OtherTreeNode(records, view.className)};
    std::vector<size_t> offsets;
    for (size_t offset = 0; offset + 4 <= payloadSize && offset < 40; ++offset)
        offsets.push_back(offset);
    for (size_t offset = 40; offset + 4 <= payloadSize && offset < 160; offset += 4)
        offsets.push_back(offset);
    for (size_t back = 4; back <= 12 && back <= payloadSize; ++back)
        offsets.push_back(payloadSize - back);
    for (size_t offset : offsets) {
        for (uint32_t value : planted) {
            std::string changed = record;
            std::memcpy(changed.data() + view.payload + offset, &value, 4);
            if (changed != record)
                cases.push_back({where + " +" + std::to_string(offset) + " = " + std::to_string(value), id, changed});
        }
    }
    for (const char* className : {"Object", "Items", "Record", "List", "DWordNode", "SpotNode", "RegularNode",
                                  "CalendarMap", "LargeRecordNode", "StringMap", "Nonesuch", ""}) {
        if (view.className != className)
            cases.push_back({where + " as " + className, id, WithClassName(record, className)});
    }
    return cases;
}

// Walks every object reachable from the root once: properties, children,
// relations, the entries of maps and collections, the values of vectors
// and records.
class Walker {
public:
    size_t GetWalked() const { return m_seen.size(); }

    void Walk(HObject* object)
    {
        if (!object || !m_seen.insert(object).second)
            return;
        if (auto* target = InterfaceOf<HTarget>(object))
            WalkTarget(target);
        if (auto* map = static_cast<HMap*>(object->GetInterface(IFACE_MAP)))
            WalkMap(object, map);
        else if (auto* collection = static_cast<HCollection*>(object->GetInterface(IFACE_COLLECTION)))
            WalkIterator(collection->GetIterator());
        if (auto* vector = static_cast<HVector*>(object->GetInterface(IFACE_VECTOR)))
            for (HVectorIterator* values = vector->GetIterator(); values && values->HasNext();)
                values->GetNext()->GetInt();
        if (auto* record = static_cast<HRecord*>(object->GetInterface(IFACE_RECORD)))
            for (uint32_t number = 0; number < 12; ++number)
                record->GetValue(number);
    }

private:
    void WalkTarget(HTarget* target)
    {
        for (auto p = target->GetProperties().GetStartPosition(); p; p = p->pNext)
            target->GetProperty(p->key.GetText());
        std::vector<std::string> children;
        for (auto p = target->GetChildren().GetStartPosition(); p; p = p->pNext)
            children.push_back(HObjectItemMap::ItemAt(p)->GetName().GetText());
        for (const std::string& name : children)
            Walk(target->GetObject(name.c_str()));
        std::vector<std::string> relations;
        for (auto p = target->GetRelations().GetStartPosition(); p; p = p->pNext)
            relations.push_back(HRelationItemMap::ItemAt(p)->GetName().GetText());
        for (const std::string& name : relations)
            Walk(target->GetRelation(name.c_str()));
    }
    void WalkMap(HObject* object, HMap* map)
    {
        object->GetProperty("Count");
        if (dynamic_cast<HCalendarMap*>(object)) {
            // Not iterable as a whole: walked a day at a time.
            for (int day = 1; day <= 28; day += 9)
                if (HObject* entries = map->Lookup(DateValue(2020, 1, day)))
                    WalkIterator(static_cast<HCollection*>(entries->GetInterface(IFACE_COLLECTION))->GetIterator());
            return;
        }
        object->SetProperty("CanIterate", IntValue(1));
        HIterator* entries = map->Iterate();
        // The banner map hands out one wrapper for every entry.
        const bool wrapped = dynamic_cast<HBannerMap*>(object) != nullptr;
        while (entries && entries->HasNext()) {
            HObject* entry = entries->GetNext();
            if (!wrapped)
                Walk(entry);
        }
        map->Contains(IntValue(7));
        map->Lookup(TextValue("key5"));
    }
    void WalkIterator(HIterator* members)
    {
        while (members && members->HasNext())
            Walk(members->GetNext());
    }

    std::set<HObject*> m_seen;
};

void PurgeCalendar(HTarget* root, const char* name)
{
    HObject* object = root->GetObject(name);
    auto* map = object ? static_cast<HMap*>(object->GetInterface(IFACE_MAP)) : nullptr;
    if (auto* calendar = dynamic_cast<HCalendar*>(map))
        calendar->PurgeBefore(DateValue(2100, 1, 1));
}

// What one load, walk and purge came to.
struct Outcome {
    size_t walked = 0;
    int32_t calendarEntries = -1;  // after the purge; -1 when not reached
};

// Loads the records, walks them and purges the calendars; an error of the
// object model ends the case as well as a sound result does.
Outcome LoadWalkAndPurge(const MemoryStore::Records& records, bool strict)
{
    Outcome outcome;
    StreamSettings settings(strict, -1);
    MemoryStore store;
    store.GetRecords() = records;
    try {
        store.Open("memory", 3, nullptr, 0, nullptr);
        auto* root = dynamic_cast<HTarget*>(store.GetRoot());
        if (!root)
            return outcome;
        Walker walker;
        walker.Walk(root);
        outcome.walked = walker.GetWalked();
        PurgeCalendar(root, "Calendar");
        PurgeCalendar(root, "Banners");
        if (HObject* calendar = root->GetObject("Calendar"))
            outcome.calendarEntries = calendar->GetProperty("Count")->GetInt();
    } catch (const HException&) {
    }
    return outcome;
}

const MemoryStore::Records& SampleStore()
{
    static const MemoryStore::Records records = BuildSampleStore();
    return records;
}

class DamagedStoreTest : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST(DamagedStoreTest, SampleStoreHasTreesWithInnerNodesOfEveryNodeClass)
{
    std::map<std::string, int> counts;
    for (const auto& [id, record] : SampleStore())
        ++counts[View(record).className];
    for (const char* nodeClass : {"SpotNode", "RegularNode", "DWordNode", "StringNode", "TimeStampNode", "DateNode",
                                  "LargeRecordNode"}) {
        EXPECT_GE(counts[nodeClass], 3) << nodeClass;
    }
    for (const char* kind : {"Object", "CalendarMap", "BannerMap", "BannerNode", "List", "TreeSet", "Record",
                             "LargeRecord", "Items", "ProjectValues", "Access", "Relation"})
        EXPECT_GE(counts[kind], 1) << kind;
    // The undamaged store walks every object and purges: one call removes
    // at most 151 of the 202 calendar entries, all of which have ended.
    for (bool strict : {true, false}) {
        const Outcome outcome = LoadWalkAndPurge(SampleStore(), strict);
        EXPECT_GE(outcome.walked, 20u);
        EXPECT_EQ(outcome.calendarEntries, 2 * kTreeEntries - 151);
    }
}

TEST_P(DamagedStoreTest, EveryDamageEndsInAnErrorOrASoundResult)
{
    const MemoryStore::Records& records = SampleStore();
    std::vector<DamageCase> cases;
    for (uint32_t candidate : Representatives(records))
        if (View(records.at(candidate)).className == GetParam())
            for (DamageCase& c : CasesFor(records, candidate))
                cases.push_back(std::move(c));
    ASSERT_FALSE(cases.empty());
    // The child notes the case it is in where the parent can read it, so a
    // crash is named.
    void* shared = mmap(nullptr, sizeof(size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* current = static_cast<volatile size_t*>(shared);
    *current = 0;
    const int result = RunBoundedChild(int64_t{512} << 20, 300, [&] {
        for (size_t index = 0; index < cases.size(); ++index) {
            *current = index;
            MemoryStore::Records damaged = records;
            damaged[cases[index].id] = cases[index].record;
            LoadWalkAndPurge(damaged, true);
            LoadWalkAndPurge(damaged, false);
        }
        *current = cases.size();
        return 0;
    });
    const size_t reached = *current;
    munmap(shared, sizeof(size_t));
    EXPECT_EQ(result, 0) << "in case " << (reached < cases.size() ? cases[reached].name : "after the last") << " ("
                         << reached << " of " << cases.size() << ")";
}

INSTANTIATE_TEST_SUITE_P(Classes, DamagedStoreTest,
                         ::testing::Values("Object", "CalendarMap", "SpotNode", "RegularNode", "BannerMap",
                                           "BannerNode", "List", "Relation", "DWordMap", "DWordNode", "StringMap",
                                           "StringNode", "TimeStampMap", "TimeStampNode", "DateMap", "DateNode",
                                           "TreeSet", "LargeRecord", "LargeRecordNode", "Record", "Items",
                                           "ProjectValues", "Access"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
