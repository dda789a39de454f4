// The text scrambler: round trips, the check symbol, and texts far longer
// than its 24-position tables.
#include "TXTools/crypto/TextScrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// No text contains a zero byte, since they are passed as C strings. The last one has 37
// characters, more than the 24 table positions, so the position has to wrap.
const char* const kTexts[] = {
    "a",
    "user@example.com",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",  // Japanese in UTF-8
    "\x01\x7F\x80\xFF",
    "0123456789ABCDEFabcdef!\"#$%&'()*+,-./",
};

// Checks that scrambling reports success (1) and returns the symbols: two for each byte of text,
// then the check symbol, then the start symbol. The text ends at its first zero byte because it is
// passed through c_str().
std::string Scramble(const std::string& text, int start)
{
    HBasicString<> out;
    EXPECT_EQ(ScrambleText(out, text.c_str(), start), 1);
    return out.GetText();
}

// ScrambleSymbolValue gives -1 for a character outside the alphabet.
bool IsInAlphabet(char c)
{
    return ScrambleSymbolValue(c) >= 0;
}

// 37 and 255 have no common factor, so the first 255 positions run through all values from 1 to
// 255 before repeating: 1, 38, 75 and so on. Zero is left out because it would end the text early
// in Scramble.
std::string LongText(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(1 + (i * 37) % 255);  // every byte value but zero
    return text;
}

} // namespace

// Checks that the two lookups are inverses for values 0 to 46. The set reaches 47 entries only if
// no letter occurs twice; a repeated letter would make decoding ambiguous.
TEST(TextScrambler, AlphabetHas47DistinctLetters)
{
    std::set<char> letters;
    for (int value = 0; value < 47; ++value) {
        const char symbol = ScrambleValueSymbol(value);
        EXPECT_TRUE((symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z')) << value;
        EXPECT_EQ(ScrambleSymbolValue(symbol), value);
        letters.insert(symbol);
    }
    EXPECT_EQ(letters.size(), 47u);
    // The lookups report failure differently: no symbol is 0, no value is -1, because 0 is itself
    // a valid value.
    EXPECT_EQ(ScrambleValueSymbol(-1), 0);
    EXPECT_EQ(ScrambleValueSymbol(47), 0);
    // The last two are negative where char is signed, so the lookup has to cope with them as well.
    for (char outside : {'0', '-', ' ', '\0', '\x80', '\xFF'})
        EXPECT_EQ(ScrambleSymbolValue(outside), -1) << int(outside);
}

TEST(TextScrambler, RoundTripForEveryStartPosition)
{
    for (const char* text : kTexts)
        for (int start = 0; start < 24; ++start) {
            const std::string scrambled = Scramble(text, start);
            ASSERT_EQ(scrambled.size(), 2 * std::strlen(text) + 2);
            EXPECT_EQ(scrambled.back(), ScrambleValueSymbol(start));
            HBasicString<> back;
            // Starts at -1 so that a start position left unreported cannot pass for a real one.
            int reported = -1;
            EXPECT_TRUE(UnscrambleText(back, scrambled.c_str(), &reported)) << text << " from " << start;
            EXPECT_STREQ(back.GetText(), text);
            EXPECT_EQ(reported, start);
        }
}

// 25 wraps to 1 and 48 to 0.
TEST(TextScrambler, StartIsTakenModulo24)
{
    EXPECT_EQ(Scramble("abc", 25), Scramble("abc", 1));
    EXPECT_EQ(Scramble("abc", 48), Scramble("abc", 0));
}

TEST(TextScrambler, TheSameTextScramblesDifferentlyFromEachStart)
{
    std::set<std::string> forms;
    for (int start = 0; start < 24; ++start)
        forms.insert(Scramble("password", start));
    EXPECT_EQ(forms.size(), 24u);
}

// Scrambled values live in cookies and stored settings: the tables must never
// change, or values written earlier stop decoding.
TEST(TextScrambler, FormIsStable)
{
    EXPECT_EQ(Scramble("abc", 5), "hSwGnMHS");
    // With no data the check symbol stands for 0, and start 0 gives the same letter again.
    EXPECT_EQ(Scramble("", 0), std::string(1, ScrambleValueSymbol(0)) + ScrambleValueSymbol(0));
}

// A negative start lets the scrambler choose, and the chosen position must come back from decoding
// within 0 to 23. Only some variation is required: over 100 runs, more than one distinct start.
TEST(TextScrambler, NegativeStartPicksRandomPositions)
{
    std::set<int> starts;
    for (int i = 0; i < 100; ++i) {
        HBasicString<> back;
        int start = -1;
        ASSERT_TRUE(UnscrambleText(back, Scramble("token", -1).c_str(), &start));
        EXPECT_STREQ(back.GetText(), "token");
        ASSERT_GE(start, 0);
        ASSERT_LT(start, 24);
        starts.insert(start);
    }
    EXPECT_GT(starts.size(), 1u);
}

TEST(TextScrambler, EmptyTextIsCheckAndStartSymbols)
{
    const std::string scrambled = Scramble("", 7);
    ASSERT_EQ(scrambled.size(), 2u);
    HBasicString<> back;
    // Old content shows that a successful decode of an empty text clears the output.
    back.Assign("left over", -1);
    int start = -1;
    EXPECT_TRUE(UnscrambleText(back, scrambled.c_str(), &start));
    EXPECT_STREQ(back.GetText(), "");
    EXPECT_EQ(start, 7);
}

// Keeps the true start symbol and replaces the check, so only the check can cause the failure. The
// start pointer may be null when the caller does not want it.
TEST(TextScrambler, TwoSymbolsWithAWrongCheckFail)
{
    const std::string scrambled = Scramble("", 7);
    const std::string wrongCheck = std::string(1, ScrambleValueSymbol(1)) + scrambled[1];
    HBasicString<> back;
    EXPECT_FALSE(UnscrambleText(back, wrongCheck.c_str(), nullptr));
}

// Null is treated as empty text when scrambling, whereas UnscrambleText refuses a null input.
TEST(TextScrambler, NullTextScramblesAsEmpty)
{
    HBasicString<> out;
    EXPECT_EQ(ScrambleText(out, nullptr, 3), 1);
    EXPECT_EQ(std::string(out.GetText()), Scramble("", 3));
}

// Input of the wrong shape is refused before the output is touched, so "kept" must survive. Value
// 24 is the subtle case: it has a letter in the alphabet but is no valid start, as positions end
// at 23.
TEST(TextScrambler, MalformedInputFails)
{
    const std::string good = Scramble("abc", 4);
    const std::string cases[] = {
        "",
        "c",                                                      // one character
        good.substr(1),                                           // odd length
        good.substr(0, good.size() - 1) + ScrambleValueSymbol(24),  // start beyond the 24 positions
        good.substr(0, 2) + "1" + good.substr(3),                 // a digit symbol outside the alphabet
        good.substr(0, good.size() - 1) + "-",                    // a start symbol outside the alphabet
    };
    for (const std::string& text : cases) {
        HBasicString<> back;
        back.Assign("kept", -1);
        EXPECT_FALSE(UnscrambleText(back, text.c_str(), nullptr)) << text;
        EXPECT_STREQ(back.GetText(), "kept") << text;
    }
    HBasicString<> back;
    EXPECT_FALSE(UnscrambleText(back, nullptr, nullptr));
}

// "session" gives 14 data symbols, and each is replaced by each of the 46 other letters. The loop
// bound leaves out the last two symbols, check and start; the replacement equal to the original is
// skipped since it would decode correctly.
TEST(TextScrambler, AnyChangedDataSymbolFailsTheCheck)
{
    const std::string good = Scramble("session", 11);
    for (size_t at = 0; at + 2 < good.size(); ++at)
        for (int value = 0; value < 47; ++value) {
            std::string changed = good;
            changed[at] = ScrambleValueSymbol(value);
            if (changed == good)
                continue;
            HBasicString<> back;
            EXPECT_FALSE(UnscrambleText(back, changed.c_str(), nullptr)) << changed;
        }
}

// A failed check differs from malformed input: the decoded text is still delivered with the false
// result. Callers must look at the return value, not at whether the output was filled. Adding 1
// modulo 47 always gives another valid letter, so the input stays well formed.
TEST(TextScrambler, WrongCheckSymbolStillGivesTheDecodedText)
{
    std::string scrambled = Scramble("hello", 2);
    char& check = scrambled[scrambled.size() - 2];
    check = ScrambleValueSymbol((ScrambleSymbolValue(check) + 1) % 47);
    HBasicString<> back;
    EXPECT_FALSE(UnscrambleText(back, scrambled.c_str(), nullptr));
    EXPECT_STREQ(back.GetText(), "hello");
}

// Texts far longer than the tables, and long enough that a 16-bit digit sum
// would overflow (beyond 234 bytes): the check symbol must stay a letter of
// the alphabet and the round trip must hold.
TEST(TextScrambler, LongTextsRoundTrip)
{
    // 24 and 25 lie on either side of the table length, and the starts are the first, a middle and
    // the last position.
    for (size_t length : {24, 25, 234, 235, 300, 4096, 100000})
        for (int start : {0, 13, 23}) {
            const std::string text = LongText(length);
            const std::string scrambled = Scramble(text, start);
            ASSERT_EQ(scrambled.size(), 2 * length + 2);
            // ASSERT ends the test at the first bad symbol; the longest text has 200002 of them.
            for (char c : scrambled)
                ASSERT_TRUE(IsInAlphabet(c)) << length << " bytes: symbol " << int(c);
            HBasicString<> back;
            int reported = -1;
            EXPECT_TRUE(UnscrambleText(back, scrambled.c_str(), &reported)) << length << " bytes";
            EXPECT_EQ(std::string(back.GetText(), back.GetLength()), text) << length << " bytes";
            EXPECT_EQ(reported, start);
        }
}
