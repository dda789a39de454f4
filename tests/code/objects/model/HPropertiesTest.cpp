// Property lists: finding by name without regard to ASCII case, sorted mode
// (insertion at the sorted place, halving search, the first of equal names)
// and how a plain list operation drops it, and the stored form.
#include "objects/model/HProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "objects/store/HDatabaseBuffer.h"

namespace {

std::string Names(const HProperties& list)
{
    std::string out;
    for (auto position = list.GetHeadPosition(); position; position = position->pNext)
        out += std::string(HProperties::ItemAt(position)->GetName().GetText()) + " ";
    return out;
}

// Adds the names in turn, each with its 1-based arrival number as value.
void AddNumbered(HProperties& list, std::initializer_list<const char*> names)
{
    int n = 0;
    for (const char* name : names)
        list.Add(name)->GetValue().SetInt(++n);
}

} // namespace

TEST(HPropertiesTest, StartsEmptyUnsortedAndAppends)
{
    HProperties list;
    EXPECT_FALSE(list.IsSortedMode());
    AddNumbered(list, {"b", "A", "a"});
    EXPECT_EQ(Names(list), "b A a ");
    EXPECT_TRUE(list.Add("c")->GetValue().IsEmpty());
}

TEST(HPropertiesTest, FindIgnoresAsciiCaseAndAnswersTheFirstOfEqualNames)
{
    HProperties list;
    AddNumbered(list, {"b", "A", "a"});
    HProperties::Position position = nullptr;
    HProperty* found = list.Find("a", &position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetValue().GetInt(), 2);
    EXPECT_EQ(HProperties::ItemAt(position), found);
    EXPECT_EQ(list.Find("B")->GetValue().GetInt(), 1);
    position = list.GetHeadPosition();
    EXPECT_EQ(list.Find("c", &position), nullptr);
    EXPECT_EQ(position, nullptr);
    // A name is never found by a longer or shorter one that shares its letters.
    HProperties prefixes;
    AddNumbered(prefixes, {"abc", "Ab", "a", ""});
    EXPECT_EQ(prefixes.Find("AB")->GetValue().GetInt(), 2);
    EXPECT_EQ(prefixes.Find("A")->GetValue().GetInt(), 3);
    EXPECT_EQ(prefixes.Find("")->GetValue().GetInt(), 4);
    EXPECT_EQ(prefixes.Find("abcd"), nullptr);
}

// A series of names of one length, differing in one letter at the start, the
// middle or the end, found in either case.
TEST(HPropertiesTest, NamesOfOneLengthAreTellingApartByEveryLetter)
{
    HProperties list;
    AddNumbered(list, {"field1", "FIELD2", "xield1", "fiEld3", "fielD1", "fie1d1"});
    const struct {
        const char* name;
        int found;  // 0: none
    } cases[] = {
        {"FIELD1", 1}, {"field2", 2}, {"Xield1", 3}, {"field3", 4}, {"fie1d1", 6},
        {"field4", 0}, {"fielE1", 0}, {"yield1", 0}, {"field", 0}, {"field11", 0},
    };
    for (const auto& c : cases) {
        const HProperty* found = list.Find(c.name);
        EXPECT_EQ(found ? found->GetValue().GetInt() : 0, c.found) << c.name;
    }
}

TEST(HPropertiesTest, CaseFoldingIsAsciiOnly)
{
    HProperties list;
    list.Add("Ａ");  // fullwidth A does not fold to the fullwidth a
    EXPECT_EQ(list.Find("ａ"), nullptr);
    EXPECT_NE(list.Find("Ａ"), nullptr);
}

TEST(HPropertiesTest, SortedModeInsertsBehindEqualNamesAndFindsTheLast)
{
    HProperties list;
    list.SetSortedMode(true);
    AddNumbered(list, {"b", "A", "a", "c", "B", "", "a"});
    EXPECT_EQ(Names(list), " A a a b B c ");
    struct Case {
        const char* name;
        int arrival;  // 0: not found
    } cases[] = {{"a", 7}, {"A", 7}, {"b", 5}, {"B", 5}, {"c", 4}, {"", 6}, {"0", 0}, {"ab", 0}, {"d", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HProperties::Position position = nullptr;
        HProperty* found = list.Find(c.name, &position);
        EXPECT_EQ(found ? found->GetValue().GetInt() : 0, c.arrival);
        EXPECT_EQ(position ? HProperties::ItemAt(position) : nullptr, found);
    }
}

TEST(HPropertiesTest, SortedFindAnswersTheLastOfANameAndUnsortedTheFirst)
{
    HProperties sorted;
    sorted.SetSortedMode(true);
    HProperties unsorted;
    std::initializer_list<const char*> names = {"x", "M", "m", "a", "X", "m", "k", "A", "z"};
    AddNumbered(sorted, names);
    AddNumbered(unsorted, names);
    for (const char* name : {"x", "m", "a", "k", "z", "q"}) {
        SCOPED_TRACE(name);
        HProperty* s = sorted.Find(name);
        HProperty* u = unsorted.Find(name);
        ASSERT_EQ(s == nullptr, u == nullptr);
        if (s) {
            int first = 0;
            int last = 0;
            int arrival = 0;
            for (const char* added : names) {
                ++arrival;
                if (StrICmp(added, name) == 0) {
                    first = first ? first : arrival;
                    last = arrival;
                }
            }
            EXPECT_EQ(s->GetValue().GetInt(), last);
            EXPECT_EQ(u->GetValue().GetInt(), first);
        }
    }
}

TEST(HPropertiesTest, APlainListInsertionEndsSortedModeUntilTheOwnerSortsAgain)
{
    HProperties list;
    list.SetSortedMode(true);
    AddNumbered(list, {"m", "c"});
    auto* tail = new HProperty;
    tail->SetName("a");
    list.AddTail(tail);
    EXPECT_FALSE(list.IsSortedMode());
    EXPECT_EQ(list.Find("a"), tail);  // walks, so the unsorted tail is found
    list.Add("b");
    EXPECT_EQ(Names(list), "c m a b ");
    list.SetSortedMode(false);
    EXPECT_FALSE(list.IsDirty());
}

TEST(HPropertiesTest, EveryPlainInsertionSetsTheDirtyFlag)
{
    struct Case {
        const char* what;
        void (*insert)(HProperties&);
    } cases[] = {
        {"Add", [](HProperties& l) { l.Add(new HProperty); }},
        {"AddTail", [](HProperties& l) { l.AddTail(new HProperty); }},
        {"AddHead", [](HProperties& l) { l.AddHead(new HProperty); }},
        {"AddNew", [](HProperties& l) { l.AddNew(); }},
        {"InsertBefore", [](HProperties& l) { l.InsertBefore(l.GetHeadPosition(), new HProperty); }},
        {"InsertAfter", [](HProperties& l) { l.InsertAfter(l.GetHeadPosition(), new HProperty); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HProperties list;
        list.SetSortedMode(true);
        list.Add("k");
        EXPECT_TRUE(list.IsSortedMode());
        c.insert(list);
        EXPECT_FALSE(list.IsSortedMode());
    }
}

TEST(HPropertiesTest, StoredFormIsCountThenNameAndValueAndReadingAppends)
{
    HProperties list;
    list.Add("Title")->GetValue().SetString("件名");
    list.Add("N")->GetValue().SetInt(3);
    HDatabaseBuffer stream;
    list.Write(stream);
    HDatabaseBuffer expected;
    expected.WriteInt(2);
    expected.WriteString("Title", -1);
    HValue().SetString("件名").Write(expected);
    expected.WriteString("N", -1);
    HValue().SetInt(3).Write(expected);
    ASSERT_EQ(stream.GetPosition(), expected.GetPosition());
    EXPECT_EQ(std::string(stream.GetBuffer(), stream.GetPosition()),
              std::string(expected.GetBuffer(), expected.GetPosition()));

    HProperties copy;
    copy.Add("First");
    stream.Rewind();
    copy.Read(stream);
    EXPECT_EQ(Names(copy), "First Title N ");
    EXPECT_STREQ(copy.Find("title")->GetValue().GetString(), "件名");
}

// A long list is searched through its name index, which must answer what
// a walk from the head answers while the list is edited in every way. The
// model is a plain vector of (name, arrival) searched from its front.
TEST(HPropertiesTest, LongListsAnswerTheFirstOfANameThroughEveryEdit)
{
    const char* const names[] = {"a", "A", "b", "B", "field1", "FIELD1", "field2", "fie1d1", "", "名前", "x.Year"};
    HProperties list;
    std::vector<std::pair<std::string, int>> model;
    const auto positionAt = [&list](size_t index) {
        auto position = list.GetHeadPosition();
        for (size_t i = 0; i < index; ++i)
            position = position->pNext;
        return position;
    };
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int arrivals = 0;
    for (int step = 0; step < 6000; ++step) {
        const char* name = names[next(std::size(names))];
        const uint32_t operation = next(100);
        if (operation < 30) {
            list.Add(name)->GetValue().SetInt(++arrivals);
            model.emplace_back(name, arrivals);
        } else if (operation < 36 && !model.empty()) {
            // Linked first, named before the next search, as a reader does.
            const size_t index = next(static_cast<uint32_t>(model.size()));
            auto* item = new HProperty;
            list.InsertBefore(positionAt(index), item);
            item->SetName(name);
            item->GetValue().SetInt(++arrivals);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(index), {name, arrivals});
        } else if (operation < 40) {
            auto* item = new HProperty;
            item->SetName(name);
            item->GetValue().SetInt(++arrivals);
            list.AddHead(item);
            model.insert(model.begin(), {name, arrivals});
        } else if (operation < 52 && !model.empty()) {
            const size_t index = next(static_cast<uint32_t>(model.size()));
            list.DeleteAt(positionAt(index));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
        } else if (operation < 55 && !model.empty()) {
            const size_t index = next(static_cast<uint32_t>(model.size()));
            list.MoveToTail(list, positionAt(index));
            std::rotate(model.begin() + static_cast<std::ptrdiff_t>(index),
                        model.begin() + static_cast<std::ptrdiff_t>(index) + 1, model.end());
        } else if (operation < 56 && next(4) == 0) {
            list.DeleteAll();
            model.clear();
        } else {
            // Searches come in runs, so that the index is built between edits.
            for (int search = 0, searches = static_cast<int>(next(40)); search < searches; ++search) {
                const char* wanted = search % 3 == 2 ? "missing" : names[next(std::size(names))];
                int expected = 0;
                for (const auto& [held, arrival] : model) {
                    if (StrICmp(held.c_str(), wanted) == 0) {
                        expected = arrival;
                        break;
                    }
                }
                HProperties::Position position = nullptr;
                const HProperty* found = list.Find(wanted, &position);
                ASSERT_EQ(found ? found->GetValue().GetInt() : 0, expected) << "step " << step << " name " << wanted;
                ASSERT_EQ(position ? HProperties::ItemAt(position) : nullptr, found);
            }
        }
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
    }
}
