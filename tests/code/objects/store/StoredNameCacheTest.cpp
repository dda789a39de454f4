// Names read through a store's name cache: every stored form reads exactly
// as an uncached read gives it, repeated names share one buffer without
// letting a change of one copy reach the others, and the length limits still
// apply to names the cache holds.
#include "objects/store/StoredNameCache.h"

#include <gtest/gtest.h>

#include <string>

#include "StreamSettings.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "objects/store/HDatabaseBuffer.h"

namespace {

std::string CurrentForm(const std::string& text)
{
    HDatabaseBuffer writer;
    writer.WriteString(text.data(), static_cast<int32_t>(text.size()));
    return std::string(writer.GetBuffer(), static_cast<size_t>(writer.GetPosition()));
}

std::string LegacyForm(const std::string& bytes)
{
    std::string out(4, '\0');
    const auto n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
    return out + bytes;
}

std::string Text(const HBasicString<>& text)
{
    return std::string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

// Reads one name from the stored bytes, through the cache when given.
HBasicString<> ReadOne(const std::string& stored, HStoredNameCache* names)
{
    HDatabaseBuffer stream;
    stream.LoadFrom(stored.data(), static_cast<int32_t>(stored.size()));
    stream.SetNameCache(names);
    HBasicString<> out;
    stream.ReadName(out);
    return out;
}

} // namespace

TEST(StoredNameCacheTest, EveryFormReadsAsWithoutCache)
{
    const std::string cases[] = {
        CurrentForm("Value"),
        CurrentForm("件名"),
        CurrentForm("a\xFF" "b"),          // repaired on reading
        CurrentForm("\xC0\xAF"),           // over-long "/"
        CurrentForm(std::string("\0x", 2)), // leading zero: empty
        CurrentForm(std::string("x\0y", 3)),
        CurrentForm(""),
        LegacyForm("A&#66;"),
        LegacyForm("\x93\xFA\x96\x7B"),
        LegacyForm("Value"), // the same text as the current form above
    };
    HStoredNameCache names;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& stored : cases) {
            SCOPED_TRACE(round);
            EXPECT_EQ(Text(ReadOne(stored, &names)), Text(ReadOne(stored, nullptr)));
        }
    }
}

TEST(StoredNameCacheTest, RepeatedNamesShareOneBufferUntilChanged)
{
    HStoredNameCache names;
    const std::string stored = CurrentForm("Value");
    HBasicString<> first = ReadOne(stored, &names);
    HBasicString<> second = ReadOne(stored, &names);
    EXPECT_EQ(first.GetHeader(), second.GetHeader());
    first += "X";
    EXPECT_EQ(Text(first), "ValueX");
    EXPECT_EQ(Text(second), "Value");
    EXPECT_EQ(Text(ReadOne(stored, &names)), "Value");
}

TEST(StoredNameCacheTest, ManyDistinctNamesAllReadBack)
{
    HStoredNameCache names;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2000; ++i) {
            const std::string name = "Name" + std::to_string(i);
            ASSERT_EQ(Text(ReadOne(CurrentForm(name), &names)), name) << round;
        }
    }
}

TEST(StoredNameCacheTest, LengthLimitAppliesToKeptNames)
{
    HStoredNameCache names;
    const std::string stored = CurrentForm("0123456789A");
    EXPECT_EQ(Text(ReadOne(stored, &names)), "0123456789A");
    {
        StreamSettings limited(true, 10);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { ReadOne(stored, &names); }), 3);
    }
    {
        StreamSettings limited(false, 10);
        EXPECT_EQ(Text(ReadOne(stored, &names)), "");
    }
}

TEST(StoredNameCacheTest, ShortNameBytesFailAsWithoutCache)
{
    HStoredNameCache names;
    const std::string whole = CurrentForm("Value");
    ReadOne(whole, &names);
    const std::string cut = whole.substr(0, whole.size() - 1);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ReadOne(cut, &names); }), 3);
    StreamSettings lenient(false, -1);
    EXPECT_EQ(Text(ReadOne(cut, &names)), "");
}

TEST(StoredNameCacheTest, SharedNamesAreTheGivenTextShared)
{
    HStoredNameCache names;
    const struct {
        std::string name;
        bool shared;
    } cases[] = {
        {"Value", true},
        {"value", true},
        {"件名", true},
        {std::string(100, 'n'), false}, // too long to keep
        {"a\xFF" "b", false},           // would read back repaired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HBasicString<> first = names.Shared(c.name.c_str());
        HBasicString<> second = names.Shared(c.name.c_str());
        EXPECT_EQ(Text(first), c.name);
        EXPECT_EQ(Text(second), c.name);
        EXPECT_EQ(first.GetHeader() == second.GetHeader(), c.shared);
    }
    // Malformed bytes entered in memory still load repaired.
    EXPECT_EQ(Text(ReadOne(CurrentForm("a\xFF" "b"), &names)), "a\xEF\xBF\xBD" "b");
    // A name entered in memory is the name a load of its bytes then finds.
    EXPECT_EQ(ReadOne(CurrentForm("Value"), &names).GetHeader(), names.Shared("Value").GetHeader());
}
