// Tests of the string-keyed hash maps: hash values and bucket primes, exact
// and ASCII case-insensitive keys, insertion order through removals, and a
// random operation sequence checked against a model after every step.
#include "TXTools/collections/HHashMapStringToPtr.h"
#include "TXTools/collections/HHashMapStringToString.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using StringNode = HHashMapStringToString::Node;

std::vector<std::pair<std::string, std::string>> Entries(const HHashMapStringToString& map)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (StringNode* pos = map.GetStartPosition(); pos;) {
        HBasicString<> key, value;
        map.GetNextAssoc(pos, key, value);
        entries.emplace_back(key.GetText(), value.GetText());
    }
    return entries;
}

std::vector<std::string> Keys(const HHashMapStringToString& map)
{
    std::vector<std::string> keys;
    for (auto& entry : Entries(map))
        keys.push_back(entry.first);
    return keys;
}

TEST(HHashMapStringTest, HashValues)
{
    // Expected values computed with Python from h = h * 5 + signed byte, mod 2^32.
    struct {
        const char* key;
        uint32_t exact, folded;
    } cases[] = {
        {"", 0, 0},
        {"a", 97, 97},
        {"ab", 583, 583},
        {"Ab", 423, 583},
        {"qv.ini", 435905, 435905},
        {"\xE3\x81\x82", 4294965810u, 4294965810u},
        {"\xFF", 4294967295u, 4294967295u},
        {"\xE8\xA8\xAD\xE5\xAE\x9AKey", 4277274547u, 4277275347u},
        {nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashStringKey(c.key, true), c.exact) << (c.key ? c.key : "(null)");
        EXPECT_EQ(HashStringKey(c.key, false), c.folded) << (c.key ? c.key : "(null)");
    }
}

TEST(HHashMapStringTest, NextPrime)
{
    struct {
        uint32_t n;
        bool useTable;
        uint32_t expected;
    } cases[] = {
        {0, true, 3},
        {1, true, 3},
        {3, true, 3},
        {4, true, 5},
        {37, true, 37},
        {38, true, 67},
        {100, true, 131},
        {2147483659u, true, 2147483659u},
        {2147483660u, true, 2147483693u},
        {0, false, 1}, // 1 has no odd divisor up to its root
        {7, false, 11},
        {8, false, 11},
        {37, false, 41},
        {4294967290u, false, 4294967291u},
        {4294967291u, false, 0},
        {4294967294u, true, 0},
        {4294967295u, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextPrime(c.n, c.useTable), c.expected) << c.n << (c.useTable ? " with table" : "");
}

TEST(HHashMapStringTest, TableHoldsTheFirstPrimeAboveEachPowerOfTwo)
{
    // The table's literals against the arithmetic search.
    for (int k = 1; k <= 31; ++k) {
        uint32_t power = uint32_t(1) << k;
        EXPECT_EQ(NextPrime(power, true), NextPrime(power, false)) << "2^" << k;
    }
}

TEST(HHashMapStringTest, IsOddPrime)
{
    struct {
        uint32_t n;
        bool expected;
    } cases[] = {
        {1, true},  {2, false}, {3, true},           {9, false},          {25, false},
        {49, false}, {37, true}, {2147483647u, true}, {4294967291u, true}, {4294967295u, false},
        {4293001441u, false}, // 65521^2: the divisor is exactly the root
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOddPrime(c.n), c.expected) << c.n;
}

TEST(HHashMapStringTest, LetterCaseOfKeys)
{
    struct {
        bool caseSensitive;
        int32_t count;
    } cases[] = {{true, 2}, {false, 1}};
    for (const auto& c : cases) {
        HHashMapStringToString map;
        map.SetCaseSensitive(c.caseSensitive);
        HBasicString<>& first = map["Content-Type"];
        first.Assign("text", -1);
        HBasicString<>& second = map["CONTENT-TYPE"];
        EXPECT_EQ(map.GetCount(), c.count);
        EXPECT_EQ(&first == &second, !c.caseSensitive);
        EXPECT_EQ(map.FindNode("content-type") != nullptr, !c.caseSensitive);
        // Only ASCII letters fold: the keys differ in a byte above 0x7F.
        map["\xC3\xA9"];
        map["\xC3\x89"];
        EXPECT_EQ(map.GetCount(), c.count + 2);
    }
}

TEST(HHashMapStringTest, IterationKeepsInsertionOrder)
{
    HHashMapStringToString map;
    map.InitHashTable(3); // few buckets, so chains hold several keys
    for (const char* key : {"b", "a", "c", "e", "d"})
        map.SetAt(key, key);
    EXPECT_EQ(map.RemoveKey("a"), 1);
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"b", "c", "e", "d"}));
    map.SetAt("c", "changed");
    map["b"].Assign("again", -1);
    map.SetAt("a", "new");
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::string, std::string>>{
                                {"b", "again"}, {"c", "changed"}, {"e", "e"}, {"d", "d"}, {"a", "new"}}));
    map.RemoveKey("d");
    map.RemoveKey("b");
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"c", "e", "a"}));
}

TEST(HHashMapStringTest, BucketCountNeverGrowsByItself)
{
    HHashMapStringToString map;
    EXPECT_EQ(map.GetHashTableSize(), 37u);
    for (int i = 0; i < 1000; ++i)
        map.SetAt(std::to_string(i).c_str(), "v");
    EXPECT_EQ(map.GetHashTableSize(), 37u);
    EXPECT_EQ(map.GetCount(), 1000);

    map.InitHashTable(100);
    EXPECT_EQ(map.GetHashTableSize(), 131u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(map.FindNode(std::to_string(i).c_str()), nullptr) << i;
}

TEST(HHashMapStringTest, ResizeTable)
{
    HHashMapStringToString map;
    map.SetAt("k", "v");
    map.ResizeTable(10, false);
    EXPECT_EQ(map.GetHashTableSize(), 37u);
    map.ResizeTable(10, true);
    EXPECT_EQ(map.GetHashTableSize(), 11u);
    EXPECT_STREQ(map.GetAt("k").GetText(), "v");
    EXPECT_THROW(map.ResizeTable(0, true), HInvalidArgumentException);
    EXPECT_EQ(map.GetHashTableSize(), 11u);

    // Without a bucket array the count is only recorded for the first insert.
    map.RemoveAll();
    EXPECT_EQ(map.GetHashTableSize(), 11u);
    map.InitHashTable(1000);
    EXPECT_EQ(map.GetHashTableSize(), 1031u);
    EXPECT_EQ(map.FindNode("k"), nullptr);
    map.SetAt("k", "w");
    EXPECT_EQ(map.GetHashTableSize(), 1031u);
}

TEST(HHashMapStringTest, BucketCountZeroCannotHash)
{
    HHashMapStringToPtr map;
    map.InitHashTable(4294967294u);
    EXPECT_EQ(map.GetHashTableSize(), 0u);
    try {
        map.HashKey("x");
        FAIL() << "no exception";
    } catch (const HException& e) {
        EXPECT_EQ(typeid(e), typeid(HException));
    }
}

// The bucket count shares a word with the mode; a count past 2^31 - 1 (a
// table of 16 GiB) must not wrap into a small wrong one.
TEST(HHashMapStringTest, BucketCountsBeyondTheFieldCountAsNone)
{
    struct Case {
        uint32_t requested;
        uint32_t buckets;
    };
    for (const Case& c : {Case{1073741827u, 1073741827u}, Case{1073741828u, 0u}, Case{4000000000u, 0u}}) {
        HHashMapStringToPtr map(false, c.requested);
        EXPECT_EQ(map.GetHashTableSize(), c.buckets) << c.requested;
        EXPECT_FALSE(map.IsCaseSensitive());
        map.InitHashTable(c.requested);
        EXPECT_EQ(map.GetHashTableSize(), c.buckets) << c.requested;

        HHashMapStringToPtr filled;
        filled.SetAt("k", &filled);
        if (c.buckets == 0) {
            EXPECT_THROW(filled.ResizeTable(c.requested, true), HBadAllocException) << c.requested;
            EXPECT_EQ(filled.GetHashTableSize(), 37u);
        }
        EXPECT_EQ(filled.GetAt("k"), &filled);
        EXPECT_TRUE(filled.IsCaseSensitive());
    }
}

TEST(HHashMapStringTest, SwitchingToCaseInsensitiveKeepsEveryEntry)
{
    HHashMapStringToString map;
    map.InitHashTable(5);
    map.SetAt("Alpha", "1");
    map.SetAt("beta", "2");
    map.SetAt("ALPHA", "3");
    map.SetCaseSensitive(false);
    EXPECT_FALSE(map.IsCaseSensitive());
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_STREQ(map.GetAt("BETA").GetText(), "2");
    // Of two keys that now compare equal, the later one is found.
    EXPECT_STREQ(map.GetAt("alpha").GetText(), "3");
    EXPECT_EQ(map.RemoveKey("aLpHa"), 1);
    EXPECT_STREQ(map.GetAt("alpha").GetText(), "1");
    map.SetCaseSensitive(true);
    EXPECT_EQ(map.FindNode("alpha"), nullptr);
    EXPECT_STREQ(map.GetAt("Alpha").GetText(), "1");
}

TEST(HHashMapStringTest, AbsentKeys)
{
    HHashMapStringToString strings;
    HHashMapStringToPtr pointers;
    EXPECT_EQ(strings.RemoveKey("x"), 0);
    EXPECT_EQ(pointers.RemoveKey("x"), nullptr);
    EXPECT_EQ(strings.FindNode("x"), nullptr);
    strings.SetAt("y", "1");
    pointers.SetAt("y", &strings);
    EXPECT_EQ(strings.RemoveKey("x"), 0);
    EXPECT_EQ(pointers.RemoveKey("x"), nullptr);
    EXPECT_THROW(strings.GetAt("x"), HInvalidArgumentException);
    EXPECT_THROW(pointers.GetAt(HBasicString<>("x")), HInvalidArgumentException);
    HBasicString<> out("unchanged");
    EXPECT_FALSE(strings.Lookup("x", out));
    EXPECT_STREQ(out.GetText(), "unchanged");
    EXPECT_EQ(strings.GetCount(), 1);
    EXPECT_EQ(pointers.GetCount(), 1);
}

TEST(HHashMapStringTest, StringMapSharesNewBuffersAndCopiesIntoOldOnes)
{
    HBasicString<> key("key"), value("value"), other("other");
    HHashMapStringToString map;
    map.SetAt(key, value);
    StringNode* node = map.FindNode("key");
    EXPECT_EQ(map.GetKeyAt(node).GetText(), key.GetText());
    EXPECT_EQ(map.GetValueAt(node).GetText(), value.GetText());
    // Storing over a value that has a buffer copies the bytes.
    map.SetAt(key, other);
    EXPECT_NE(map.GetValueAt(node).GetText(), other.GetText());
    EXPECT_STREQ(map.GetValueAt(node).GetText(), "other");
    EXPECT_EQ(value.GetHeader()->refCount, 1);
    // Lookup into a string without a buffer shares the entry's buffer.
    HBasicString<> out;
    EXPECT_TRUE(map.Lookup("key", out));
    EXPECT_EQ(out.GetText(), map.GetValueAt(node).GetText());
    map.RemoveAll();
    EXPECT_EQ(key.GetHeader()->refCount, 1);
    EXPECT_EQ(out.GetHeader()->refCount, 1);
}

TEST(HHashMapStringTest, PointerMapAnswersThePointer)
{
    int a = 0, b = 0;
    HHashMapStringToPtr map;
    map.SetAt("a", &a);
    map.SetAt(HBasicString<>("b"), &b);
    EXPECT_EQ(map["new"], nullptr);
    EXPECT_EQ(map.GetAt("a"), &a);
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup("b", found));
    EXPECT_EQ(found, &b);
    EXPECT_EQ(map.RemoveKey("b"), &b);
    EXPECT_EQ(map.RemoveKey("b"), nullptr);
    auto* pos = map.GetStartPosition();
    EXPECT_EQ(map.GetNextValue(pos), &a);
    EXPECT_EQ(map.GetNextValue(pos), nullptr); // the value of "new"
    EXPECT_EQ(pos, nullptr);
}

TEST(HHashMapStringTest, EmptyAndNullKeysAreOneOrdinaryKey)
{
    HHashMapStringToString map;
    map.SetAt("", "empty");
    EXPECT_EQ(map.FindNode(nullptr), map.FindNode(""));
    map.SetAt(static_cast<const char*>(nullptr), "null");
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_STREQ(map.GetAt("").GetText(), "null");
    map.SetAt("x", "1");
    EXPECT_EQ(map.RemoveKey(nullptr), 1);
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"x"}));
}

TEST(HHashMapStringTest, NullPositionsThrow)
{
    HHashMapStringToString map;
    map.SetAt("k", "v");
    const HHashMapStringToString& constMap = map;
    struct {
        const char* what;
        void (*call)(HHashMapStringToString&, const HHashMapStringToString&);
    } cases[] = {
        {"GetNextPosition", [](HHashMapStringToString& m, const HHashMapStringToString&) { StringNode* p = nullptr; m.GetNextPosition(p); }},
        {"GetNextAssoc", [](HHashMapStringToString& m, const HHashMapStringToString&) { StringNode* p = nullptr; HBasicString<> k, v; m.GetNextAssoc(p, k, v); }},
        {"GetNextValue", [](HHashMapStringToString& m, const HHashMapStringToString&) { StringNode* p = nullptr; m.GetNextValue(p); }},
        {"GetKeyAt", [](HHashMapStringToString& m, const HHashMapStringToString&) { m.GetKeyAt(nullptr); }},
        {"GetValueAt", [](HHashMapStringToString& m, const HHashMapStringToString&) { m.GetValueAt(static_cast<StringNode*>(nullptr)); }},
        {"const GetValueAt", [](HHashMapStringToString&, const HHashMapStringToString& m) { m.GetValueAt(static_cast<const StringNode*>(nullptr)); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.call(map, constMap), HInvalidArgumentException) << c.what;
}

TEST(HHashMapStringTest, RemoveNodeOfAnotherMapRemovesNothing)
{
    HHashMapStringToString mine, theirs;
    mine.SetAt("k", "1");
    theirs.SetAt("k", "2");
    EXPECT_EQ(mine.RemoveNode(theirs.FindNode("k")), 0);
    EXPECT_EQ(mine.RemoveNode(nullptr), 0);
    EXPECT_EQ(mine.GetCount(), 1);
    EXPECT_EQ(theirs.GetCount(), 1);
}

TEST(HHashMapStringTest, RemoveAllKeepsSizeAndMode)
{
    HHashMapStringToString map;
    map.InitHashTable(60);
    map.SetCaseSensitive(false);
    map.SetAt("a", "1");
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(map.GetHashTableSize(), 67u);
    EXPECT_FALSE(map.IsCaseSensitive());
    map.SetAt("A", "2");
    EXPECT_STREQ(map.GetAt("a").GetText(), "2");
}

// Folds ASCII letters only, as the case-insensitive maps do.
std::string Fold(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    return s;
}

// The model: entries in insertion order. A key finds the latest entry that
// matches it under the mode, which is also what the map finds once a mode
// switch has left two matching keys behind.
struct Model {
    bool caseSensitive = true;
    std::vector<std::pair<std::string, std::string>> entries;

    bool Matches(const std::string& a, const std::string& b) const { return caseSensitive ? a == b : Fold(a) == Fold(b); }
    int Find(const std::string& key) const
    {
        for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i)
            if (Matches(entries[i].first, key))
                return i;
        return -1;
    }
};

TEST(HHashMapStringTest, RandomOperationsMatchModel)
{
    const std::vector<std::string> keys = {"", "a", "A", "ab", "aB", "Ab", "key", "KEY", "Key", "\xC3\xA9", "\xC3\x89",
                                           "\xE3\x81\x82", "x1", "x2", "x3", "long key with spaces", "Z"};
    std::mt19937 random(1234);
    HHashMapStringToString map;
    Model model;
    for (int step = 0; step < 8000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        std::string value = std::to_string(step);
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: {
            map.SetAt(key.c_str(), value.c_str());
            int at = model.Find(key);
            if (at < 0)
                model.entries.emplace_back(key, value);
            else
                model.entries[at].second = value;
            break;
        }
        case 3: {
            HBasicString<>& slot = map[HBasicString<>(key.c_str())];
            if (model.Find(key) < 0)
                model.entries.emplace_back(key, "");
            EXPECT_STREQ(slot.GetText(), model.entries[model.Find(key)].second.c_str());
            break;
        }
        case 4:
        case 5: {
            int at = model.Find(key);
            EXPECT_EQ(map.RemoveKey(key.c_str()), at < 0 ? 0 : 1);
            if (at >= 0)
                model.entries.erase(model.entries.begin() + at);
            break;
        }
        case 6: {
            HBasicString<> out;
            int at = model.Find(key);
            ASSERT_EQ(map.Lookup(key.c_str(), out), at >= 0) << key;
            if (at >= 0)
                EXPECT_STREQ(out.GetText(), model.entries[at].second.c_str());
            else
                EXPECT_THROW(map.GetAt(key.c_str()), HInvalidArgumentException);
            break;
        }
        case 7:
            if (random() % 4 == 0) {
                model.caseSensitive = !model.caseSensitive;
                map.SetCaseSensitive(model.caseSensitive);
            }
            break;
        case 8:
            if (random() % 4 == 0)
                map.InitHashTable(random() % 40 + 1);
            break;
        case 9:
            if (random() % 20 == 0) {
                map.RemoveAll();
                model.entries.clear();
            }
            break;
        }
        ASSERT_EQ(map.GetCount(), static_cast<int32_t>(model.entries.size())) << "step " << step;
        ASSERT_EQ(Entries(map), model.entries) << "step " << step;
        for (const std::string& probe : keys) {
            int at = model.Find(probe);
            StringNode* node = map.FindNode(probe.c_str());
            ASSERT_EQ(node != nullptr, at >= 0) << "step " << step << " key " << probe;
            if (node) {
                ASSERT_EQ(map.GetKeyAt(node).GetText(), model.entries[at].first) << "step " << step;
            }
        }
    }
}

} // namespace
