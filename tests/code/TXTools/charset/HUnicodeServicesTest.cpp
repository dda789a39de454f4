// Collators and normalizers by comparison kind, and the shared break iterators.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TXTools/charset/HUnicodeServices.h"

namespace {

// The program runs with the Japanese locale as ICU's default.
class HUnicodeServices : public ::testing::Test {
protected:
    // ICU's default locale is shared by the whole process. The old one is saved first and restored
    // in TearDown, so tests that run later do not inherit the Japanese one.
    void SetUp() override
    {
        m_previous = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getJapan(), status);
    }
    void TearDown() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_previous, status);
    }

private:
    icu::Locale m_previous;
};

// Gives ICU's result of -1, 0 or 1. The 99 for a null collator lies outside that range, so it
// cannot match an expected order by accident. EXPECT is used because gtest's ASSERT macros need a
// function that returns void.
int CompareWith(int kind, const char* a, const char* b)
{
    // The caller owns the collator and must delete it, unlike the normalizer in Normalize, which
    // is only borrowed.
    std::unique_ptr<icu::Collator> collator(CreateCollator(kind));
    EXPECT_NE(collator, nullptr);
    if (!collator)
        return 99;
    UErrorCode status = U_ZERO_ERROR;
    const int result = collator->compareUTF8(a, b, status);
    EXPECT_TRUE(U_SUCCESS(status));
    return result;
}

std::string Normalize(int kind, const char* text)
{
    const icu::Normalizer2* normalizer = GetNormalizer(kind);
    EXPECT_NE(normalizer, nullptr);
    if (!normalizer)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    normalizer->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// Lists both ends of the text as well as the breaks between, since first() gives the start and
// next() gives the end before DONE. The walk moves the iterator, which its callers share.
std::vector<int32_t> Boundaries(icu::BreakIterator* iterator)
{
    std::vector<int32_t> positions;
    for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next())
        positions.push_back(p);
    return positions;
}

} // namespace

TEST_F(HUnicodeServices, CreateCollatorOnlyForKinds3To8)
{
    for (int kind : {-1, 0, 1, 2, 9, 100}) {
        std::unique_ptr<icu::Collator> collator(CreateCollator(kind));
        EXPECT_EQ(collator, nullptr) << kind;
    }
}

TEST_F(HUnicodeServices, CollatorKindsSetStrengthAndNumericOrder)
{
    // Kinds come in pairs of one strength, the even kind adding numeric order. Strength does not
    // rise with the number: 5 and 6 are primary, 7 and 8 secondary, 3 and 4 quaternary.
    const struct {
        int kind;
        UColAttributeValue strength;
        UColAttributeValue numeric;
    } kCases[] = {
        {3, UCOL_QUATERNARY, UCOL_OFF}, {4, UCOL_QUATERNARY, UCOL_ON}, {5, UCOL_PRIMARY, UCOL_OFF},
        {6, UCOL_PRIMARY, UCOL_ON},     {7, UCOL_SECONDARY, UCOL_OFF}, {8, UCOL_SECONDARY, UCOL_ON},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<icu::Collator> collator(CreateCollator(c.kind));
        ASSERT_NE(collator, nullptr);
        // ICU calls do nothing once status holds a failure, so the single check after the three
        // reads covers them all.
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_EQ(collator->getAttribute(UCOL_STRENGTH, status), c.strength);
        EXPECT_EQ(collator->getAttribute(UCOL_NUMERIC_COLLATION, status), c.numeric);
        EXPECT_EQ(collator->getAttribute(UCOL_NORMALIZATION_MODE, status), UCOL_ON);
        EXPECT_TRUE(U_SUCCESS(status));
    }
}

TEST_F(HUnicodeServices, CollatorsOrderJapaneseText)
{
    const struct {
        int kind;
        const char* a;
        const char* b;
        int order;
    } kCases[] = {
        {3, "あ", "ア", -1},       // hiragana before katakana at the quaternary level
        {3, "a10", "a2", -1},      // digits one by one
        {4, "a2", "a10", -1},      // numbers by value
        {5, "か", "カ", 0},        // primary: kana kinds and widths are one letter
        {5, "カ", "ｶ", 0},
        {5, "か", "が", 0},        // and voicing marks are accents
        {5, "ABC", "abc", 0},
        {6, "x9", "x10", -1},
        {7, "か", "が", -1},       // secondary: voicing marks count
        {7, "ABC", "abc", 0},      // but not letter case
        {8, "file2", "file10", -1},
        {4, "e\xCC\x81", "é", 0},  // normalisation on: canonically equal texts are equal
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.a + " " + c.b);
        EXPECT_EQ(CompareWith(c.kind, c.a, c.b), c.order);
    }
}

TEST_F(HUnicodeServices, NormalizersByKind)
{
    // Half-width ka and voicing mark, full-width A, then a composed e with acute. The first three
    // change only under compatibility mappings, so NFD splits just the last one and NFC leaves the
    // whole text alone.
    const char* const kText = "ｶﾞＡé";
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the split, the A or a after \x99 would become part of the number. In the FCD case
    // the mark below (CC 96, class 220) must precede the acute (CC 81, class 230).
    const struct {
        int kind;
        const char* text;
        const char* expected;
    } kCases[] = {
        {2, kText, "ｶﾞＡe\xCC\x81"},               // NFD
        {3, kText, "カ\xE3\x82\x99" "Ae\xCC\x81"}, // NFKD
        {4, "e\xCC\x81", "é"},                     // NFC
        {4, kText, kText},
        {5, kText, "ガAé"},                         // NFKC
        {6, "a\xCC\x81\xCC\x96", "a\xCC\x96\xCC\x81"}, // FCD puts marks in canonical order
        {6, "e\xCC\x81", "e\xCC\x81"},             // and leaves FCD text alone
        {7, "ｶﾞＡÉ", "カ\xE3\x82\x99" "ae\xCC\x81"}, // NFKC case-folded, decomposed
        {8, "ｶﾞＡÉß", "ガaéss"},                     // NFKC case-folded, composed
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Normalize(c.kind, c.text), c.expected);
    }
    for (int kind : {0, 1, 9})
        EXPECT_EQ(GetNormalizer(kind), nullptr) << kind;
}

TEST_F(HUnicodeServices, BreakIteratorsAreSharedAndWorkInUTF8Offsets)
{
    // "か" + combining voiced mark is one character; the emoji another.
    const char text[] = "か\xE3\x82\x99😀a";
    UErrorCode status = U_ZERO_ERROR;
    // Passing null makes ICU allocate the UText, which utext_close must release; -1 means the text
    // is zero-terminated.
    UText* wrapped = utext_openUTF8(nullptr, text, -1, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu::BreakIterator* characters = GetCharacterBreakIterator(wrapped);
    ASSERT_NE(characters, nullptr);
    // Byte offsets: 3 for the kana plus 3 for its mark give 6, the emoji's 4 give 10, the letter
    // gives 11.
    EXPECT_EQ(Boundaries(characters), (std::vector<int32_t>{0, 6, 10, 11}));
    EXPECT_EQ(GetCharacterBreakIterator(nullptr), characters);

    const char line[] = "日本語 text here";
    UText* lineText = utext_openUTF8(nullptr, line, -1, &status);
    icu::BreakIterator* lines = GetLineBreakIterator(lineText);
    ASSERT_NE(lines, nullptr);
    // A line may break after each ideograph, but a space stays with what precedes it: the third
    // ideograph ends at 9 and its space at 10, then "text " ends at 15.
    EXPECT_EQ(Boundaries(lines), (std::vector<int32_t>{0, 3, 6, 10, 15, 19}));
    EXPECT_EQ(GetLineBreakIterator(nullptr), lines);
    EXPECT_NE(lines, characters);
    utext_close(lineText);
    utext_close(wrapped);
}
