// The model side of the index tests: the key order written from the key
// rules with ICU's Japanese collator and normalisers directly, the key pools
// the random operations draw from, and value equality by kind.
#pragma once

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DBIndexTestSupport.h"

// The key order the index must keep, from its rules alone.
class ModelOrder {
public:
    explicit ModelOrder(int kind)
    {
        static const struct {
            int kind;
            icu::Collator::ECollationStrength strength;
            bool numeric;
        } kCollations[] = {
            {3, icu::Collator::QUATERNARY, false}, {4, icu::Collator::QUATERNARY, true},
            {5, icu::Collator::PRIMARY, false},    {6, icu::Collator::PRIMARY, true},
            {7, icu::Collator::SECONDARY, false},  {8, icu::Collator::SECONDARY, true},
        };
        for (const auto& c : kCollations) {
            if (c.kind != kind)
                continue;
            UErrorCode status = U_ZERO_ERROR;
            m_collator.reset(icu::Collator::createInstance(icu::Locale("ja_JP"), status));
            m_collator->setStrength(c.strength);
            m_collator->setAttribute(UCOL_NUMERIC_COLLATION, c.numeric ? UCOL_ON : UCOL_OFF, status);
            m_collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
            EXPECT_TRUE(U_SUCCESS(status));
        }
    }

    bool operator()(const HValue& a, const HValue& b) const { return Compare(a, b) < 0; }

    int Compare(const HValue& a, const HValue& b) const
    {
        const bool aText = a.GetTag() == HValue::kString;
        const bool bText = b.GetTag() == HValue::kString;
        const bool aEmpty = a.GetTag() == HValue::kEmpty || (aText && a.GetText()[0] == '\0');
        const bool bEmpty = b.GetTag() == HValue::kEmpty || (bText && b.GetText()[0] == '\0');
        if ((aText || aEmpty) && (bText || bEmpty) && (aText || bText))
            return -CompareTexts(aText ? a.GetText() : "", bText ? b.GetText() : "");
        if (aText != bText)
            return aText ? -1 : 1;
        const int32_t aTag = aEmpty ? HValue::kEmpty : a.GetTag();
        const int32_t bTag = bEmpty ? HValue::kEmpty : b.GetTag();
        if (aTag != bTag)
            return aTag < bTag ? -1 : 1;
        switch (aTag) {
        case HValue::kInteger:
            return Order(a.GetInt(), b.GetInt());
        case HValue::kReal:
            return Order(a.GetDouble(), b.GetDouble());
        case HValue::kTimeStamp:
            return Order(a.GetTimeStamp(), b.GetTimeStamp());
        case HValue::kDate: {
            const HDate& x = *a.GetDate();
            const HDate& y = *b.GetDate();
            return Order(x.year * 10000 + x.month * 100 + x.day, y.year * 10000 + y.month * 100 + y.day);
        }
        default:
            return 0;
        }
    }

private:
    template <class Number>
    static int Order(Number x, Number y)
    {
        return (x > y) - (x < y);
    }
    int CompareTexts(const char* a, const char* b) const
    {
        if (!m_collator)
            return Order(std::strcmp(a, b), 0);
        UErrorCode status = U_ZERO_ERROR;
        const int order = m_collator->compareUTF8(a, b, status);
        EXPECT_TRUE(U_SUCCESS(status));
        return order;
    }

    std::shared_ptr<icu::Collator> m_collator;
};

// A text key in the normalisation kind's form.
inline HValue ModelNormalized(int kind, const HValue& key)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = kind == 2   ? icu::Normalizer2::getNFDInstance(status)
                                         : kind == 4 ? icu::Normalizer2::getNFCInstance(status)
                                         : kind == 5 ? icu::Normalizer2::getNFKCInstance(status)
                                         : kind == 8 ? icu::Normalizer2::getNFKCCasefoldInstance(status)
                                                     : nullptr;
    if (!normalizer || key.GetTag() != HValue::kString)
        return key;
    std::string text;
    normalizer->normalize(icu::UnicodeString::fromUTF8(key.GetText()), status).toUTF8String(text);
    EXPECT_TRUE(U_SUCCESS(status));
    return TextValue(text.c_str());
}

// The keys the operations draw from, with empty keys of both forms among
// them. Texts: Japanese texts in their kana kinds, widths and voicing,
// decomposed and composed forms, case and digit texts. Values: numbers of
// both kinds and dates, as a number field changed to a date field leaves
// them. Mixed: both, as a text field changed to a number field leaves them.
enum class Pool { kTexts, kValues, kMixed };

inline std::vector<HValue> KeyPool(Pool kind)
{
    std::vector<HValue> pool{TextValue(""), HValue()};
    if (kind != Pool::kValues)
        for (const char* text :
             {"あい", "アイ", "ｱｲ", "かき", "がき", "カキ", "ｶｷ", "ｶﾞ", "ガ", "カ\xE3\x82\x99", "漢字", "感じ",
              "東京", "とうきょう", "トウキョウ", "にほん", "ニホン", "日本", "ー", "あー", "ああ", "a", "A", "B", "b",
              "ａ", "10", "9", "a2", "a10", "e\xCC\x81", "\xC3\xA9", "\xC3\x89", "ß", "ss", "Straße"})
            pool.push_back(TextValue(text));
    if (kind == Pool::kTexts)
        return pool;
    for (int32_t number : {-1, 0, 7, 100, INT32_MIN, INT32_MAX})
        pool.push_back(IntegerValue(number));
    for (double number : {-0.5, 1.5, 7.0, 100.0})
        pool.push_back(RealValue(number));
    for (int year : {1999, 2024, 2025})
        pool.push_back(IndexDate(year, 2, 28));
    return pool;
}

inline const char* PoolName(Pool pool)
{
    return pool == Pool::kTexts ? "Texts" : pool == Pool::kValues ? "Values" : "Mixed";
}

inline bool SameValue(const HValue& a, const HValue& b)
{
    if (a.GetTag() != b.GetTag())
        return false;
    switch (a.GetTag()) {
    case HValue::kString:
        return std::strcmp(a.GetText(), b.GetText()) == 0;
    case HValue::kInteger:
        return a.GetInt() == b.GetInt();
    case HValue::kReal:
        return a.GetDouble() == b.GetDouble();
    case HValue::kTimeStamp:
        return a.GetTimeStamp() == b.GetTimeStamp();
    case HValue::kDate:
        return a.GetDate()->Compare(*b.GetDate()) == 0;
    default:
        return true;
    }
}
