// Tests of HStringArray: strings moved by their bytes through inserts and
// removals (checked against a std::vector model), the text stores and the
// splitter.
#include "TXTools/strings/HStringArray.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Drives HStringArray through its stores, inserts, removals and splitter and compares the outcome
// with plain strings. This helper copies the elements out as std::string, so comparisons look at
// text only; the tests on sharing compare data pointers and reference counts instead. In the
// random test a std::vector receives the same operation as the array at each step, and the two
// must agree before the next one.
std::vector<std::string> Elements(const HStringArray& array)
{
    std::vector<std::string> elements;
    for (int32_t i = 0; i < array.GetSize(); ++i)
        elements.emplace_back(array.GetAt(i).GetText());
    return elements;
}

TEST(HStringArrayTest, RandomOperationsMatchModel)
{
    std::mt19937 random(99);
    HStringArray array;
    std::vector<std::string> model;
    for (int step = 0; step < 4000; ++step) {
        std::string text = "s" + std::to_string(random() % 1000);
        HBasicString<> x(text.c_str());
        int32_t size = static_cast<int32_t>(model.size());
        // The index runs from 0 to size + 5, so stores, inserts and removals beyond the end are
        // exercised as well.
        int32_t i = static_cast<int32_t>(random() % (size + 6));
        int32_t count = static_cast<int32_t>(random() % 4);
        switch (random() % 7) {
        case 0:
            array.Add(x);
            model.push_back(text);
            break;
        case 1:
            array.Append(text.c_str(), 2);
            model.push_back(text.substr(0, 2));
            break;
        case 2:
            array.SetAtGrow(i, x);
            if (i >= size)
                model.resize(i + 1);
            model[i] = text;
            break;
        case 3:
            // An insert beyond the end first fills up to i with empty strings, even if count is 0:
            // with size 3, i = 5 and count 0 the array must grow to 5.
            array.InsertAt(i, x, count);
            if (i >= size)
                model.resize(i);
            model.insert(model.begin() + i, count, text);
            break;
        case 4:
            // The model needs this guard because erasing past its end is undefined. The array gets
            // the raw values: an index beyond the end must change nothing, and a count that is too
            // large is cut, so size 5, i = 4 and count 3 remove one element.
            if (i < size && count > 0)
                model.erase(model.begin() + i, model.begin() + i + std::min(count, size - i));
            array.RemoveAt(i, count);
            break;
        case 5:
            array.SetSize(i / 2);
            model.resize(i / 2);
            break;
        case 6:
            // The model is left alone, since releasing spare room must not change any element.
            array.FreeExtra();
            break;
        }
        ASSERT_EQ(Elements(array), model) << "step " << step;
    }
}

TEST(HStringArrayTest, ElementsShareAndReleaseBuffers)
{
    HBasicString<> text("shared text");
    HStringArray array;
    array.Add(HBasicString<>("first"));
    array.Add(text);
    array.Add(text);
    // A new element takes the caller's buffer; moves keep holding it.
    EXPECT_EQ(array.GetAt(1).GetText(), text.GetText());
    // The three holders are text itself and the two elements.
    EXPECT_EQ(text.GetHeader()->refCount, 3);
    array.InsertAt(0, HBasicString<>("zero"), 3);
    // Three new elements in front move the shared ones from 1 and 2 to 4 and 5. The count stays at
    // 3 because a move neither takes nor drops a reference.
    EXPECT_EQ(text.GetHeader()->refCount, 3);
    EXPECT_EQ(array.GetAt(4).GetText(), text.GetText());

    // An element that owns a buffer gets a byte copy instead.
    array.SetAtGrow(0, text);
    EXPECT_NE(array.GetAt(0).GetText(), text.GetText());
    EXPECT_EQ(text.GetHeader()->refCount, 3);

    // Removing the last two elements releases their references.
    EXPECT_EQ(array.RemoveAt(array.GetSize() - 2, 2), 4);
    EXPECT_EQ(text.GetHeader()->refCount, 1);
    EXPECT_STREQ(text.GetText(), "shared text");
}

TEST(HStringArrayTest, SetAtGrowFillsWithEmptyStrings)
{
    HStringArray array;
    array.SetAtGrow(5, HBasicString<>("x"));
    ASSERT_EQ(array.GetSize(), 6);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(array.GetAt(i).IsEmpty()) << i;
    EXPECT_STREQ(array.GetAt(5).GetText(), "x");

    // The length 3 cuts the text to "abc", and the skipped index 6 becomes an empty string. A
    // length of -1, as in the next store, takes the text up to its terminator.
    array.SetAtGrow(7, "abcdef", 3);
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"", "", "", "", "", "x", "", "abc"}));
    array.SetAtGrow(5, "yz", -1);
    EXPECT_STREQ(array.GetAt(5).GetText(), "yz");
}

TEST(HStringArrayTest, NegativeIndexOfTheTextStoreHasNoPosition)
{
    HStringArray array;
    try {
        array.SetAtGrow(-1, "a", 1);
        FAIL() << "no exception";
    } catch (const HInvalidArgumentException& e) {
        // Both overloads throw the same exception type, but only the one that takes a string
        // object names a source file.
        EXPECT_EQ(e.GetSourceFile(), nullptr);
    }
    try {
        array.SetAtGrow(-1, HBasicString<>("a"));
        FAIL() << "no exception";
    } catch (const HInvalidArgumentException& e) {
        EXPECT_NE(e.GetSourceFile(), nullptr);
    }
    // Neither rejected store may leave an element behind.
    EXPECT_EQ(array.GetSize(), 0);
}

TEST(HStringArrayTest, AppendAnswersTheIndex)
{
    HStringArray array;
    EXPECT_EQ(array.Append("one", -1), 0);
    EXPECT_EQ(array.Append("two!", 3), 1);
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"one", "two"}));
}

TEST(HStringArrayTest, SplitSkipsEmptyPieces)
{
    // Split answers how many pieces it appended. A piece is skipped only if it has no bytes at
    // all, so the single spaces in " , " are kept, while empty or null text appends nothing.
    struct {
        const char* text;
        char separator;
        std::vector<std::string> appended;
    } cases[] = {
        {",a,,b,", ',', {"a", "b"}},
        {"abc", ',', {"abc"}},
        {"a/b/c", '/', {"a", "b", "c"}},
        {"\xE3\x81\x82,\xE3\x81\x84", ',', {"\xE3\x81\x82", "\xE3\x81\x84"}},
        {" , ", ',', {" ", " "}},
        {"", ',', {}},
        {nullptr, ',', {}},
    };
    for (const auto& c : cases) {
        HStringArray array;
        EXPECT_EQ(array.Split(c.text, c.separator), static_cast<int32_t>(c.appended.size()));
        EXPECT_EQ(Elements(array), c.appended) << (c.text ? c.text : "(null)");
    }
}

} // namespace
