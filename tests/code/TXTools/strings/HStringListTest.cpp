// Tests of HStringList: the text overloads, byte-exact search and the stable
// insertion sort, checked against std::stable_sort over the same strings.
#include "TXTools/strings/HStringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "StringListItems.h"

namespace {

using Node = HStringList::Node;

std::vector<Node*> Nodes(const HStringList& list)
{
    std::vector<Node*> nodes;
    for (Node* node = list.GetHeadPosition(); node; node = node->pNext)
        nodes.push_back(node);
    return nodes;
}

void Fill(HStringList& list, const std::vector<std::string>& items)
{
    for (const std::string& item : items)
        list.AddTail(item.c_str());
}

TEST(HStringListTest, SortOrders)
{
    struct {
        std::vector<std::string> input;
        bool ascending, noCase;
        std::vector<std::string> expected;
    } cases[] = {
        {{"b", "a", "B", "a"}, true, false, {"B", "a", "a", "b"}},
        {{"b", "A", "a"}, true, true, {"A", "a", "b"}},
        {{"b", "a", "B", "a"}, false, false, {"b", "a", "a", "B"}},
        {{"b", "A", "a", "B"}, false, true, {"b", "B", "A", "a"}},
        // Bytes above 0x7F sort after ASCII: the order is unsigned.
        {{"\xE3\x81\x82", "z", "\xC3\xA9"}, true, false, {"z", "\xC3\xA9", "\xE3\x81\x82"}},
        {{"ab", "", "a"}, true, false, {"", "a", "ab"}},
        // Only ASCII letters fold: '_' (0x5F) lies between 'Z' and 'a'.
        {{"a", "_", "B"}, true, true, {"_", "a", "B"}},
        {{"a", "_", "B"}, true, false, {"B", "_", "a"}},
        {{}, true, false, {}},
        {{"x"}, false, true, {"x"}},
    };
    for (const auto& c : cases) {
        HStringList list;
        Fill(list, c.input);
        list.Sort(c.ascending, c.noCase);
        EXPECT_EQ(ListItems(list), c.expected) << "ascending " << c.ascending << " noCase " << c.noCase;
        EXPECT_EQ(list.GetCount(), static_cast<int32_t>(c.expected.size()));
    }
}

TEST(HStringListTest, SortKeepsNodesAndEqualStringsInInputOrder)
{
    HStringList list;
    Node* b = list.AddTail("b");
    Node* a1 = list.AddTail("a");
    Node* upperB = list.AddTail("B");
    Node* a2 = list.AddTail("a");
    list.Sort(true, false);
    EXPECT_EQ(Nodes(list), (std::vector<Node*>{upperB, a1, a2, b}));
    EXPECT_EQ(list.GetTailPosition(), b);
    EXPECT_EQ(list.GetTailPosition()->pNext, nullptr);
    EXPECT_EQ(list.GetHeadPosition()->pPrev, nullptr);
}

// Folds ASCII letters only, as the list's case-insensitive order does.
std::string Fold(const std::string& s)
{
    std::string folded = s;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    return folded;
}

TEST(HStringListTest, RandomSortsMatchStableSort)
{
    const std::vector<std::string> alphabet = {"a", "A", "b", "B", "ab", "aB", "", "\xC3\xA9", "Z", "_", "a\xE3\x81\x82"};
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        bool ascending = random() % 2, noCase = random() % 2;
        std::vector<std::string> input(random() % 60);
        for (std::string& s : input)
            s = alphabet[random() % alphabet.size()];
        HStringList list;
        Fill(list, input);
        std::vector<Node*> before = Nodes(list);

        std::vector<size_t> order(input.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            // std::string compares chars as unsigned through char_traits.
            const std::string& l = noCase ? Fold(input[x]) : input[x];
            const std::string& r = noCase ? Fold(input[y]) : input[y];
            return ascending ? l < r : r < l;
        });
        std::vector<Node*> expected;
        for (size_t i : order)
            expected.push_back(before[i]);

        list.Sort(ascending, noCase);
        ASSERT_EQ(Nodes(list), expected) << "round " << round;
    }
}

TEST(HStringListTest, TextOverloadsTakeALength)
{
    HStringList list;
    list.AddTail("abcdef", 3);
    list.AddHead("xyz", -1);
    Node* middle = list.InsertAfter(list.GetHeadPosition(), "middle", 3);
    list.InsertBefore(middle, "before");
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"xyz", "before", "mid", "abc"}));
}

TEST(HStringListTest, ItemsShareTheCallersBuffer)
{
    HBasicString<> text("line");
    {
        HStringList list;
        list.AddTail(text);
        list.AddHead(text);
        EXPECT_EQ(list.GetHead().GetText(), text.GetText());
        EXPECT_EQ(text.GetHeader()->refCount, 3);
        list.RemoveAt(list.GetHeadPosition());
        EXPECT_EQ(text.GetHeader()->refCount, 2);
    }
    EXPECT_EQ(text.GetHeader()->refCount, 1);
}

TEST(HStringListTest, NullPositionInsertsOnlyTextAfter)
{
    HStringList list;
    list.AddTail("a");
    EXPECT_EQ(list.InsertBefore(nullptr, "x"), nullptr);
    EXPECT_EQ(list.InsertBefore(nullptr, HBasicString<>("x")), nullptr);
    EXPECT_EQ(list.InsertAfter(nullptr, HBasicString<>("x")), nullptr);
    Node* appended = list.InsertAfter(nullptr, "tail!", 4);
    EXPECT_EQ(list.GetTailPosition(), appended);
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"a", "tail"}));
}

TEST(HStringListTest, FindIsByteExact)
{
    HStringList list;
    Node* lower = list.AddTail("abc");
    Node* upper = list.AddTail("ABC");
    Node* prefix = list.AddTail("ab");
    Node* empty = list.AddTail("");
    Node* again = list.AddTail("abc");
    struct {
        const char* text;
        Node* after;
        Node* expected;
    } cases[] = {
        {"abc", nullptr, lower}, {"ABC", nullptr, upper},  {"ab", nullptr, prefix}, {"abc", lower, again},
        {"abc", again, nullptr}, {"abcd", nullptr, nullptr}, {"", nullptr, empty},   {nullptr, nullptr, empty},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.Find(c.text, c.after), c.expected) << (c.text ? c.text : "(null)");
        if (c.text) {
            EXPECT_EQ(list.Find(HBasicString<>(c.text), c.after), c.expected) << c.text;
        }
    }
}

} // namespace
