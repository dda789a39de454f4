// Model-based tests of the B-tree maps and sets: thousands of random adds,
// removals, key changes, finds, seeks with cursor walks and page loads on
// every map class, each checked against std::multimap (std::set for the
// sets) as the reference, with commits, reloads and reopenings of a real
// store file in between so that every node is written and read back many
// times.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BTreeModelStore.h"
#include "BTreeTestSupport.h"
#include "PythonReference.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/btree/HDateMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/btree/HTreeSet.h"

namespace {

using Random = std::mt19937;

// Gives 0 to count - 1. The count must be above zero, since the remainder by zero is undefined;
// callers check for an empty model first. The standard fixes the number sequence of mt19937, so a
// given seed makes the same picks in each run.
int Pick(Random& random, int count)
{
    return static_cast<int>(random() % static_cast<uint32_t>(count));
}

// Key kinds: the model's key type (ordered as the map orders its keys), the
// map's key value for it, and random keys that repeat often and reach the
// ends of the range.
struct NumberKeys {
    using Key = uint32_t;
    // The key passes through a signed integer, so 0x80000000 reaches the map as a negative value.
    // The model orders its keys as unsigned, and the test passes only if the map does so too.
    static HValue Value(Key key) { return IntKey(static_cast<int32_t>(key)); }
    static std::string Json(Key key) { return std::to_string(key); }
    static Key Make(Random& random)
    {
        static const Key extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        // One key in ten is an end of the range. The others come from only 400 values, so that
        // keys repeat and runs of equal keys build up.
        return Pick(random, 10) == 0 ? extremes[Pick(random, 5)] : static_cast<Key>(Pick(random, 400));
    }
};

struct StampKeys {
    using Key = int32_t;
    static HValue Value(Key key) { return StampKey(key); }
    static std::string Json(Key key) { return std::to_string(key); }
    static Key Make(Random& random)
    {
        // These keys are signed, so INT32_MIN must come first and -1 before 0, the opposite of the
        // unsigned number keys. The common range is -200 to 199 and crosses zero.
        static const Key extremes[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
        return Pick(random, 10) == 0 ? extremes[Pick(random, 5)] : Pick(random, 400) - 200;
    }
};

struct DateKeys {
    // Year, then month and day as signed bytes: the order of HDate::Compare.
    using Key = std::tuple<int16_t, int8_t, int8_t>;
    static HValue Value(Key key)
    {
        HValue value;
        value.SetDate(HDate{std::get<0>(key), static_cast<uint8_t>(std::get<1>(key)),
                            static_cast<uint8_t>(std::get<2>(key))});
        return value;
    }
    static std::string Json(const Key& key)
    {
        // The bytes are written unsigned here, so a month of -1 in the model appears as 255, the
        // byte value that the date stores.
        return "[" + std::to_string(std::get<0>(key)) + "," + std::to_string(static_cast<uint8_t>(std::get<1>(key))) +
               "," + std::to_string(static_cast<uint8_t>(std::get<2>(key))) + "]";
    }
    static Key Make(Random& random)
    {
        // One key in twenty is the date without year, month and day, which sorts before all the
        // others because its year is the smallest.
        if (Pick(random, 20) == 0)
            return {HDate::kNoYear, -1, -1};
        // Day 30 of February and 31 of short months happen too.
        return {static_cast<int16_t>(2020 + Pick(random, 3)), static_cast<int8_t>(1 + Pick(random, 12)),
                static_cast<int8_t>(1 + Pick(random, 31))};
    }
};

struct TextKeys {
    using Key = std::string;  // compares bytes unsigned, like the maps' byte order
    static HValue Value(const Key& key) { return TextKey(key.c_str()); }
    // No fragment needs escaping in JSON.
    static std::string Json(const Key& key) { return "\"" + key + "\""; }
    // Joins up to five fragments. A length of 0 gives the empty text, a key that is valid in the
    // map but counts as an empty value in seeks and page loads. The fragments of two and three
    // bytes put bytes above 0x7F into the keys.
    static Key Make(Random& random)
    {
        static const char* fragments[] = {"a", "b", "B", "Z", "\xC3\xA9", "\xE3\x81\x82", "0"};
        Key key;
        for (int length = Pick(random, 6); length > 0; --length)
            key += fragments[Pick(random, 7)];
        return key;
    }
};

// What a map class does with its members.
enum class Members {
    Owned,     // new objects, attached when added and deleted when removed
    Referred,  // stored objects, left alone
    Related,   // stored objects that link back, each at most once
};

// Carries the settings of one test run as types and constants, so that the fixture can choose with
// if constexpr and code for one kind of member isn't compiled for the others.
template <class MapClass, class KeyKind, bool UniqueKeys, Members MemberKind>
struct MapForm {
    using Map = MapClass;
    using Keys = KeyKind;
    static constexpr bool kUnique = UniqueKeys;
    static constexpr Members kMembers = MemberKind;
};

// The object is deleted: never written, or its record goes at the next commit.
bool IsDeleted(HDatabase& store, uint32_t id)
{
    const HDWordArray& removed = store.GetRemovedList();
    for (int32_t i = 0; i < removed.GetSize(); ++i)
        if (removed.GetAt(i) == id)
            return true;
    return !store.Contains(id);
}

// The relation name on the owner and the back-link name on the members.
constexpr const char* kRelationName = "Related";
constexpr const char* kBackLink = "RelatedIn";
constexpr int kSteps = 3000;
// 3000 steps with a whole-map check after every 150 make 20 checks in a run.
constexpr int kReloadEvery = 150;
constexpr int kReopenEvery = 1000;

// Each operation is done on the map and on the model, and the answers are compared at once. The
// model is a multimap for unique maps too, because ChangeKey and Insert may put a second entry
// under a key that is taken; only Add refuses that. Inserting into a multimap puts an entry behind
// those of the same key, and this is the order the map must keep.
template <class Form>
class MapModelTest : public ::testing::Test {
protected:
    using Map = typename Form::Map;
    using Keys = typename Form::Keys;
    using Key = typename Keys::Key;
    using Item = typename Map::ItemType;
    using Model = std::multimap<Key, uint32_t>;

    void SetUp() override
    {
        ASSERT_TRUE(store.Create());
        HTarget* root = store.Root();
        Map* map = dynamic_cast<Map*>(store.Get().CreateObject(Map::kClassName));
        ASSERT_NE(map, nullptr);
        if constexpr (Form::kMembers == Members::Related) {
            // A relation needs an owner object that declares it together with the back-link name,
            // so the map hangs on the owner here. The other forms are set directly on the root.
            HTarget* owner = dynamic_cast<HTarget*>(store.Get().CreateObject("Object"));
            ASSERT_EQ(root->SetObject("Owner", owner), 1);
            ASSERT_EQ(owner->AddRelation(kRelationName, map, kBackLink, RELATION_MAP), 1);
        } else {
            ASSERT_EQ(root->SetObject("Map", map), 1);
        }
        if constexpr (Form::kMembers != Members::Owned) {
            // Maps that don't own their members need objects that live elsewhere. The pool owns
            // 600 of them and keeps them stored when the map lets go of one.
            HTreeSet* pool = dynamic_cast<HTreeSet*>(store.Get().CreateObject(HTreeSet::kClassName));
            ASSERT_EQ(root->SetObject("Pool", pool), 1);
            for (int i = 0; i < 600; ++i) {
                HTarget* member = dynamic_cast<HTarget*>(store.Get().CreateObject("Object"));
                ASSERT_EQ(pool->Add(member), 1);
                // Only ids are kept, read after Add has attached the object. Pointers wouldn't
                // outlast a reload, which reads the objects again.
                poolIDs.push_back(member->GetID());
            }
        }
    }

    // Looks the map up from the root each time. A pointer from before a reload or reopening must
    // not be used afterwards, so Run calls this again after each one.
    Map* GetMap()
    {
        HTarget* root = store.Root();
        if constexpr (Form::kMembers == Members::Related)
            return dynamic_cast<Map*>(dynamic_cast<HTarget*>(root->GetObject("Owner"))->GetRelation(kRelationName));
        else
            return dynamic_cast<Map*>(root->GetObject("Map"));
    }
    HTarget* PoolMember(uint32_t id)
    {
        auto* pool = dynamic_cast<HTreeSet*>(store.Root()->GetObject("Pool"));
        return dynamic_cast<HTarget*>(pool->GetByID(id));
    }

    // The entry of the model that FindKey must answer: the last added of the key.
    typename Model::iterator LastOfKey(const Key& key)
    {
        // upper_bound gives the first entry above the key, so the one before it is the last of the
        // key, if there is one. With keys 3, 3, 5 the key 3 gives the second entry; the key 4
        // steps back to a 3, which doesn't match, and gives end().
        auto end = model.upper_bound(key);
        return end == model.begin() || std::prev(end)->first != key ? model.end() : std::prev(end);
    }
    typename Model::iterator RandomEntry()
    {
        return std::next(model.begin(), Pick(random, static_cast<int>(model.size())));
    }
    bool ContainsMember(uint32_t id) const
    {
        // The model is sorted by key, so finding an id takes a walk over all its entries.
        for (const auto& entry : model)
            if (entry.second == id)
                return true;
        return false;
    }
    // The member's back-link holds the key of its one entry, or is gone.
    void ExpectBackLink(uint32_t id)
    {
        if constexpr (Form::kMembers == Members::Related) {
            // A member of a relation is in the map at most once, so the first match settles it:
            // the link must exist and hold that key. If no entry has the id, the link must be
            // gone. For the other forms this compiles to nothing.
            HRelationItem* link = PoolMember(id)->GetRelations().Find(kBackLink);
            for (const auto& entry : model) {
                if (entry.second != id)
                    continue;
                ASSERT_NE(link, nullptr) << id;
                ASSERT_EQ(link->GetValue(), Keys::Value(entry.first)) << id;
                return;
            }
            ASSERT_EQ(link, nullptr) << id;
        }
    }

    void Add(Map* map)
    {
        const Key key = Keys::Make(random);
        // Read before the map changes, since the answer expected from Add depends on whether the
        // key was there beforehand.
        const bool present = model.count(key) > 0;
        if constexpr (Form::kMembers == Members::Owned) {
            HTarget* object = dynamic_cast<HTarget*>(store.Get().CreateObject("Object"));
            const int added = map->Add(Keys::Value(key), object);
            ASSERT_EQ(added, Form::kUnique && present ? 0 : 1);
            // The id is read only after a successful Add. A refused object gets no entry in the
            // model.
            if (added)
                model.insert({key, object->GetID()});
        } else {
            const uint32_t id = poolIDs[Pick(random, static_cast<int>(poolIDs.size()))];
            bool accepted = !(Form::kUnique && present);
            // A relation refuses a member it already holds, even under another key, because the
            // member has one back-link with room for one key. A map that merely refers to its
            // objects takes the same one again.
            if (Form::kMembers == Members::Related && ContainsMember(id))
                accepted = false;
            ASSERT_EQ(map->Add(Keys::Value(key), PoolMember(id)), accepted ? 1 : 0);
            if (accepted)
                model.insert({key, id});
            ExpectBackLink(id);
        }
    }

    void Remove(Map* map)
    {
        if (model.empty() || Pick(random, 8) == 0) {
            const Key key = Keys::Make(random);
            // This id lies far above any that the test's few thousand objects reach, so the
            // removal must find nothing, even when the key itself is present.
            const uint32_t absent = 0x7FFFFFF0;
            ASSERT_EQ(map->Remove(Keys::Value(key), absent), 0);
            return;
        }
        auto entry = RandomEntry();
        // The id is copied first because erase makes the iterator invalid, and both checks after
        // it need the id.
        const uint32_t id = entry->second;
        ASSERT_EQ(map->Remove(Keys::Value(entry->first), id), 1);
        model.erase(entry);
        // Removal deletes the object only in maps that own their members; in the others it must
        // still be in the store.
        ASSERT_EQ(IsDeleted(store.Get(), id), Form::kMembers == Members::Owned);
        ExpectBackLink(id);
    }

    void RemoveKey(Map* map)
    {
        // Takes a random key in about a third of the calls and so also tries keys that are
        // missing. The key is copied, so it stays valid after the erase.
        const Key key = model.empty() || Pick(random, 3) == 0 ? Keys::Make(random) : RandomEntry()->first;
        auto last = LastOfKey(key);
        // Only the last added entry of the key goes, even when ChangeKey or Insert has left
        // several under it.
        ASSERT_EQ(map->RemoveKey(Keys::Value(key)), last != model.end() ? 1 : 0);
        if (last != model.end())
            model.erase(last);
    }

    void ChangeKey(Map* map)
    {
        if (model.empty())
            return;
        auto entry = RandomEntry();
        const Key oldKey = entry->first;
        const uint32_t id = entry->second;
        const Key newKey = Keys::Make(random);
        // The answer is 1 even if another entry of a unique map already has the new key, and also
        // if the new key equals the old one.
        ASSERT_EQ(map->ChangeKey(Keys::Value(oldKey), id, Keys::Value(newKey)), 1);
        // With an equal key the entry must keep its place among its equals. Erasing and inserting
        // it in the model would move it behind them and the next walk would differ.
        if (Keys::Value(oldKey) != Keys::Value(newKey)) {
            model.erase(entry);
            model.insert({newKey, id});
        }
        ExpectBackLink(id);
    }

    // Takes an entry out without touching its object and puts it back under
    // another key (the forms that are not relations).
    void DetachAndInsert(Map* map)
    {
        if (model.empty())
            return;
        auto entry = RandomEntry();
        const uint32_t id = entry->second;
        HObject* object = map->GetEntryObject(Keys::Value(entry->first), id);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(map->Detach(Keys::Value(entry->first), object), 1);
        model.erase(entry);
        // Unlike Remove, Detach leaves the object alive in owning maps as well. Without that the
        // object couldn't be put back below.
        ASSERT_FALSE(IsDeleted(store.Get(), id));
        const Key key = Keys::Make(random);
        bool present = false;
        // Insert refuses only the same object under the same key, as can happen when Add put it
        // there twice or under both keys. Another object under the key is no obstacle, even in a
        // unique map. After a refusal the entry stays out of the model too.
        for (auto same = model.lower_bound(key); same != model.end() && same->first == key; ++same)
            present = present || same->second == id;
        ASSERT_EQ(map->Insert(Keys::Value(key), object), present ? 0 : 1);
        if (!present)
            model.insert({key, id});
    }

    void Find(Map* map)
    {
        const Key key = model.empty() || Pick(random, 3) == 0 ? Keys::Make(random) : RandomEntry()->first;
        auto last = LastOfKey(key);
        Item* found = map->FindKey(Keys::Value(key), nullptr);
        // Among equal keys the map must answer the last added one. An id of 0 means that nothing
        // was found, on both sides of the comparison.
        ASSERT_EQ(found ? found->GetID() : 0u, last != model.end() ? last->second : 0u);
        ASSERT_EQ(map->Contains(Keys::Value(key)), last != model.end() ? 1 : 0);
        if (!model.empty()) {
            auto entry = RandomEntry();
            ASSERT_EQ(map->Exists(Keys::Value(entry->first), entry->second), 1);
            ASSERT_NE(map->FindEntry(Keys::Value(entry->first), entry->second, nullptr), nullptr);
        }
    }

    // The entries a walk meets from a seek of (key, id), in iteration order.
    std::vector<uint32_t> ExpectedWalk(bool reverse, const Key& key, uint32_t id, bool emptyKey, size_t limit)
    {
        std::vector<uint32_t> ids;
        // An entry can start the walk if it lies beyond the key in the walking direction, or has
        // the key and the wanted id, where id 0 accepts any. Take (3,a), (3,b), (5,c) going
        // forwards: a seek of (3,b) gives b, c; of (3,0) gives a, b, c; and an id not stored under
        // 3 goes on to c.
        auto qualifies = [&](const typename Model::value_type& entry, bool beyond) {
            if (emptyKey || beyond)
                return true;
            return entry.first == key && (id == 0 || entry.second == id);
        };
        bool started = false;
        if (reverse) {
            // The assignment inside the condition remembers that the walk has begun. From then on
            // every entry is taken without being tested again, up to the limit.
            for (auto entry = model.rbegin(); entry != model.rend() && ids.size() < limit; ++entry)
                if (started || (started = qualifies(*entry, entry->first < key)))
                    ids.push_back(entry->second);
        } else {
            for (auto entry = model.begin(); entry != model.end() && ids.size() < limit; ++entry)
                if (started || (started = qualifies(*entry, key < entry->first)))
                    ids.push_back(entry->second);
        }
        return ids;
    }

    void SeekAndWalk(Map* map)
    {
        const bool reverse = Pick(random, 2) == 1;
        const bool emptyKey = Pick(random, 10) == 0;
        Key key = Keys::Make(random);
        uint32_t id = 0;
        if (!emptyKey && !model.empty() && Pick(random, 2) == 0) {
            auto entry = RandomEntry();
            key = entry->first;
            // A third of these seeks use id 0, a sixth an id that doesn't exist, and half the
            // entry's own id, so that all three ways of choosing a start among equal keys are met.
            id = Pick(random, 3) == 0 ? 0 : Pick(random, 4) == 0 ? 0x7FFFFFF0 : entry->second;
        }
        const size_t limit = 1 + Pick(random, 250);
        const HValue start = emptyKey ? HValue::GetNullValue() : Keys::Value(key);
        // An empty text is an empty value: it starts at the first entry.
        std::vector<uint32_t> expected = ExpectedWalk(reverse, key, id, start.IsEmpty(), limit);
        map->SetReverse(reverse);
        // Seek must answer 1 exactly when there is an entry to start from, which is when the
        // expected walk isn't empty.
        ASSERT_EQ(map->Seek(start, id), expected.empty() ? 0 : 1);
        std::vector<uint32_t> walked;
        // The limit is tested first, so the walk may stop in the middle of the map and leave the
        // cursor there. The next seek has to start afresh from that state.
        while (walked.size() < limit && map->HasNextEntry())
            walked.push_back(map->GetRoot()->Next(nullptr)->GetID());
        ASSERT_EQ(walked, expected) << "reverse " << reverse << " id " << id;
        // Puts the descending direction back, since the page check takes the greatest key first.
        map->SetReverse(1);
    }

    // A page of the row set from a random start entry, and its neighbours.
    void LoadPage(Map* map)
    {
        if (model.empty())
            return;
        auto* rows = map->GetRowSet();
        const int32_t size = 1 + Pick(random, 30);
        std::vector<uint32_t> order;  // iteration order: greatest key first
        for (auto entry = model.rbegin(); entry != model.rend(); ++entry)
            order.push_back(entry->second);
        // The model ascends but pages descend, so the place is counted from the end. With 10
        // entries, the one at index 7 has a distance of 3 to the end and is at place 2 of the
        // order.
        auto start = RandomEntry();
        // An empty start key (the empty text) starts at the first entry.
        const size_t first = Keys::Value(start->first).IsEmpty()
                                 ? 0
                                 : static_cast<size_t>(std::distance(start, model.end())) - 1;
        // The row set is emptied and then given the page size, the start key and the start id. The
        // id is needed because several entries may share the key.
        rows->RemoveAll();
        rows->SetProperty("Rows", IntKey(size));
        rows->SetProperty("Head", Keys::Value(start->first));
        rows->SetProperty("HID", IntKey(static_cast<int32_t>(start->second)));
        std::vector<uint32_t> page;
        for (HIterator* iterator = rows->GetIterator(); iterator->HasNext();)
            page.push_back(iterator->GetNext()->GetID());
        const size_t end = std::min(order.size(), first + size);
        ASSERT_EQ(page, std::vector<uint32_t>(order.begin() + first, order.begin() + end));
        // The entry right after the page, or 0 when the page reaches the end. With 23 entries, a
        // size of 5 and a start at place 7, the page covers places 7 to 11 and NID is the id at
        // place 12.
        const uint32_t next = end < order.size() ? order[end] : 0;
        ASSERT_EQ(static_cast<uint32_t>(rows->GetProperty("NID")->GetInt()), next);
        // The start of the page before, one page size back but not below place 0. In the same
        // example it is place 2; a start at place 3 would give place 0, and a start at place 0 has
        // no page before it and gives 0.
        const uint32_t prev = first == 0 ? 0 : order[first > static_cast<size_t>(size) ? first - size : 0];
        ASSERT_EQ(static_cast<uint32_t>(rows->GetProperty("PID")->GetInt()), prev);
        // The start of the final full page, place 23 - 5 = 18 in the example. It is given only
        // when entries follow the page; there are then more entries than the page size, so the
        // subtraction can't go below zero.
        const uint32_t last = next ? order[order.size() - size] : 0;
        ASSERT_EQ(static_cast<uint32_t>(rows->GetProperty("LID")->GetInt()), last);
    }

    // Every entry in both directions, and the count.
    void ExpectWholeMap(Map* map)
    {
        ASSERT_EQ(map->GetEntryCount(), static_cast<int32_t>(model.size()));
        ASSERT_EQ(map->GetProperty("Count")->GetInt(), static_cast<int32_t>(model.size()));
        // Both directions are walked because each goes through the nodes in its own way. The walk
        // has to give equal keys in the order they were added when ascending, and exactly the
        // reverse when descending.
        for (bool reverse : {true, false}) {
            map->SetReverse(reverse);
            std::vector<uint32_t> expected;
            if (reverse)
                for (auto entry = model.rbegin(); entry != model.rend(); ++entry)
                    expected.push_back(entry->second);
            else
                for (const auto& entry : model)
                    expected.push_back(entry.second);
            ASSERT_EQ(WalkIDs<Item>(map), expected) << "reverse " << reverse;
        }
        map->SetReverse(1);
    }

    // The tree as Python's sqlite3 module and an independent record reader
    // find it in the closed store file: every entry in ascending order.
    void ExpectStoredTree(uint32_t mapID)
    {
        // Closing commits first, so the outside reader finds the final state in the file and no
        // open store in its way.
        ASSERT_TRUE(store.Close());
        // Builds the text that the script must print, such as [[12,3],[15,3]] for two entries of
        // the key 3, each with its id before its key. It has no spaces, and the script's line end
        // is added in the comparison.
        std::string expected = "[";
        for (const auto& entry : model)
            expected += (expected.size() > 1 ? ",[" : "[") + std::to_string(entry.second) + "," +
                        Keys::Json(entry.first) + "]";
        const std::string walked = RunPythonReference("walk_btree_store.py", store.Path() + " " + std::to_string(mapID));
        EXPECT_EQ(walked, expected + "]\n");
        ASSERT_TRUE(store.Open());
    }

    void Run()
    {
        Map* map = GetMap();
        for (int step = 1; step <= kSteps; ++step) {
            // Adds take 40 of 100 steps and removals about 20 to 26, so the map grows on balance.
            // A branch that doesn't apply to a form lets its share fall to the next one: 60 to 65
            // become key changes in maps that aren't unique, and 72 to 77 become finds in
            // relations.
            const int choice = Pick(random, 100);
            if (choice < 40)
                Add(map);
            else if (choice < 60)
                Remove(map);
            else if (choice < 66 && Form::kUnique)
                RemoveKey(map);
            else if (choice < 72)
                ChangeKey(map);
            else if (choice < 78 && Form::kMembers != Members::Related)
                DetachAndInsert(map);
            else if (choice < 88)
                Find(map);
            else if (choice < 96)
                SeekAndWalk(map);
            else
                LoadPage(map);
            // Compared after every step, so that a wrong count is reported with the operation that
            // caused it and not only at the next full check.
            if (map->GetEntryCount() != static_cast<int32_t>(model.size()))
                ADD_FAILURE() << "count " << map->GetEntryCount() << " after choice " << choice;
            // A failed ASSERT leaves only the helper it is in. Without this test the loop would go
            // on with a map and a model that no longer agree and bury the first failure under
            // later ones.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) {
                ADD_FAILURE() << "at step " << step;
                return;
            }
            if (step % kReloadEvery == 0) {
                if (step % kReopenEvery == 0)
                    ASSERT_TRUE(store.Reopen());
                else
                    ASSERT_TRUE(store.Reload());
                map = GetMap();
                ASSERT_NE(map, nullptr);
                ExpectWholeMap(map);
            }
        }
        // Makes sure the run ended with a map of some size; the checks would say little on one
        // that had stayed almost empty.
        ASSERT_GT(model.size(), 100u);
        // The id is taken from the map before the store is closed inside the call. The pointer is
        // stale afterwards, so the map is fetched again.
        ExpectStoredTree(map->GetID());
        map = GetMap();
        // Emptying the whole map at once is a path that no random step takes. The reopening then
        // shows that the stored map is empty too.
        map->RemoveAll();
        model.clear();
        ASSERT_TRUE(store.Reopen());
        ExpectWholeMap(GetMap());
    }

    BTreeModelStore store;
    Model model;
    std::vector<uint32_t> poolIDs;
    // The fixed seed makes each run take the same steps, so a failure at a given step can be
    // repeated.
    Random random{20240611};
};

using Forms = ::testing::Types<
    MapForm<HDWordMap, NumberKeys, true, Members::Owned>,
    MapForm<HMultiDWordMap, NumberKeys, false, Members::Referred>,
    MapForm<HDWordRelation, NumberKeys, true, Members::Related>,
    MapForm<HMultiDWordRelation, NumberKeys, false, Members::Related>,
    MapForm<HStringMap, TextKeys, false, Members::Owned>,
    MapForm<HUniqueStringMap, TextKeys, true, Members::Owned>,
    MapForm<HUniqueStringRelation, TextKeys, true, Members::Related>,
    MapForm<HTimeStampMap, StampKeys, false, Members::Owned>,
    MapForm<HUniqueTimeStampMap, StampKeys, true, Members::Owned>,
    MapForm<HTimeStampRelation, StampKeys, false, Members::Related>,
    MapForm<HDateMap, DateKeys, false, Members::Owned>,
    MapForm<HDateRelation, DateKeys, false, Members::Related>>;
TYPED_TEST_SUITE(MapModelTest, Forms);

TYPED_TEST(MapModelTest, AgreesWithTheReferenceThroughCommitsAndReloads)
{
    this->Run();
}

// The sets, against std::set of object ids.
template <class SetClass>
class SetModelTest : public ::testing::Test {
protected:
    static constexpr bool kRelated = std::is_same_v<SetClass, HRelationSet>;

    void SetUp() override
    {
        ASSERT_TRUE(store.Create());
        HTarget* root = store.Root();
        SetClass* set = dynamic_cast<SetClass*>(store.Get().CreateObject(SetClass::kClassName));
        if constexpr (kRelated) {
            HTarget* owner = dynamic_cast<HTarget*>(store.Get().CreateObject("Object"));
            ASSERT_EQ(root->SetObject("Owner", owner), 1);
            ASSERT_EQ(owner->AddRelation(kRelationName, set, kBackLink, RELATION_LIST), 1);
            HTreeSet* pool = dynamic_cast<HTreeSet*>(store.Get().CreateObject(HTreeSet::kClassName));
            ASSERT_EQ(root->SetObject("Pool", pool), 1);
            // The relation set picks its members from these 800 stored objects; the tree set makes
            // a new object for each add and needs no pool.
            for (int i = 0; i < 800; ++i) {
                HTarget* member = dynamic_cast<HTarget*>(store.Get().CreateObject("Object"));
                ASSERT_EQ(pool->Add(member), 1);
                poolIDs.push_back(member->GetID());
            }
        } else {
            ASSERT_EQ(root->SetObject("Set", set), 1);
        }
    }

    SetClass* GetSet()
    {
        HTarget* root = store.Root();
        if constexpr (kRelated)
            return dynamic_cast<SetClass*>(
                dynamic_cast<HTarget*>(root->GetObject("Owner"))->GetRelation(kRelationName));
        else
            return dynamic_cast<SetClass*>(root->GetObject("Set"));
    }
    HObject* NewMember()
    {
        if constexpr (kRelated) {
            auto* pool = dynamic_cast<HTreeSet*>(store.Root()->GetObject("Pool"));
            // Picks may repeat, so the relation set is also offered members it already has and
            // must refuse them.
            return pool->GetByID(poolIDs[Pick(random, static_cast<int>(poolIDs.size()))]);
        } else {
            return store.Get().CreateObject("Object");
        }
    }

    void ExpectWholeSet(SetClass* set)
    {
        ASSERT_EQ(set->GetCount(), static_cast<int32_t>(model.size()));
        std::vector<uint32_t> walked;
        for (HIterator* iterator = set->GetIterator(); iterator->HasNext();)
            walked.push_back(iterator->GetNext()->GetID());
        // The set is walked from the greatest id to the smallest, so the model is read backwards.
        ASSERT_EQ(walked, std::vector<uint32_t>(model.rbegin(), model.rend()));
    }

    void Run()
    {
        SetClass* set = GetSet();
        for (int step = 1; step <= kSteps; ++step) {
            const int choice = Pick(random, 10);
            if (choice < 5) {
                HObject* member = NewMember();
                // A new object still has the id 0 and can't be in the set. Only members from the
                // pool can be present already.
                const bool present = member->GetID() != 0 && model.count(member->GetID()) > 0;
                ASSERT_EQ(set->Add(member), present ? 0 : 1);
                // Must come after Add, when a new object has its id. For a member that was
                // refused, the std::set already holds the id and stays unchanged.
                model.insert(member->GetID());
            } else if (choice < 7 && !model.empty()) {
                const uint32_t id = *std::next(model.begin(), Pick(random, static_cast<int>(model.size())));
                // Tries both ways of removal, by id and by object, which must have the same
                // effect.
                if (Pick(random, 2))
                    ASSERT_EQ(set->RemoveByID(id), 1);
                else
                    ASSERT_EQ(set->Remove(set->GetByID(id)), 1);
                model.erase(id);
                // The tree set owns its members and deletes them, whereas the relation set only
                // lets go of them and they live on in the pool.
                ASSERT_EQ(IsDeleted(store.Get(), id), !kRelated);
            } else if (choice < 8 && !model.empty() && !kRelated) {
                const uint32_t id = *std::next(model.begin(), Pick(random, static_cast<int>(model.size())));
                HObject* member = set->GetByID(id);
                // Detach takes the member out without deleting it, and AddStored puts the same
                // object back under its old id. The model therefore needs no change.
                ASSERT_EQ(set->Detach(member), 1);
                ASSERT_EQ(set->ContainsID(id), 0);
                ASSERT_EQ(set->AddStored(member), 1);
            } else {
                // A third of the lookups use any id below 4000, which may belong to a member, to
                // another object or to nothing. The model decides which answer is right.
                const uint32_t id = model.empty() || Pick(random, 3) == 0
                                        ? static_cast<uint32_t>(Pick(random, 4000))
                                        : *std::next(model.begin(), Pick(random, static_cast<int>(model.size())));
                ASSERT_EQ(set->ContainsID(id), model.count(id) ? 1 : 0) << id;
                HObject* found = set->GetByID(id);
                ASSERT_EQ(found ? found->GetID() : 0u, model.count(id) ? id : 0u);
            }
            if (step % kReloadEvery == 0) {
                ASSERT_TRUE(step % kReopenEvery == 0 ? store.Reopen() : store.Reload());
                // The old pointer doesn't outlast the reload, so the set is fetched again before
                // it is checked.
                set = GetSet();
                ExpectWholeSet(set);
            }
        }
    }

    BTreeModelStore store;
    std::set<uint32_t> model;
    std::vector<uint32_t> poolIDs;
    Random random{7};
};

using SetForms = ::testing::Types<HTreeSet, HRelationSet>;
TYPED_TEST_SUITE(SetModelTest, SetForms);

TYPED_TEST(SetModelTest, AgreesWithTheReferenceThroughCommitsAndReloads)
{
    this->Run();
}

} // namespace
