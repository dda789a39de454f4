// The model side of the index tests: the key order written from the key
// rules with ICU's Japanese collator and normalisers directly, the key pools
// the random operations draw from, value equality by kind, the walks a
// model gives, the page walks through a row set they are held to, and the
// run of random operations and reloads every model test makes.
#pragma once

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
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
        pool.push_back(Date(year, 2, 28));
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

// A record the index does not hold, taken out of the free ones.
template <class Random>
uint32_t TakeFreeRecord(std::vector<uint32_t>& freeIDs, Random& random)
{
    const size_t at = random() % freeIDs.size();
    const uint32_t id = freeIDs[at];
    freeIDs[at] = freeIDs.back();
    freeIDs.pop_back();
    return id;
}

// Any entry of a model that is not empty.
template <class Model, class Random>
typename Model::iterator AnyModelEntry(Model& model, Random& random)
{
    auto entry = model.begin();
    std::advance(entry, random() % model.size());
    return entry;
}

// The record ids of a model multimap in its order.
template <class Iterator>
std::vector<uint32_t> ModelIDs(Iterator from, Iterator to)
{
    std::vector<uint32_t> ids;
    for (; from != to; ++from)
        ids.push_back(from->second);
    return ids;
}

// The ids a walk from the probe takes: with Reverse set from the last
// entry at or before the probe toward the first, else from the first at or
// after it toward the last.
template <class Model, class Key>
std::vector<uint32_t> ModelWalkFrom(const Model& model, const Key& probe, bool reverse)
{
    if (!reverse)
        return ModelIDs(model.lower_bound(probe), model.end());
    return ModelIDs(std::make_reverse_iterator(model.upper_bound(probe)), model.rend());
}

inline void StartAtFirstPage(HObject* rowSet, int rows)
{
    rowSet->SetProperty("Rows", HValue().SetInt(rows));
    rowSet->SetProperty("Head", HValue());
    rowSet->SetProperty("HID", HValue().SetInt(0));
}

// Page by page from the first, each page started by startAt (the record's
// number, its id) at the record the page before named by "Next" and "NID".
template <class StartAt>
std::vector<uint32_t> ForwardPages(HObject* rowSet, int rows, StartAt startAt)
{
    StartAtFirstPage(rowSet, rows);
    std::vector<uint32_t> ids;
    for (int page = 0; page < 100000; ++page) {
        const std::vector<uint32_t> listed = PageIDs(rowSet);
        ids.insert(ids.end(), listed.begin(), listed.end());
        const uint32_t nextID = rowSet->GetProperty("NID")->GetDWord();
        if (nextID == 0)
            break;
        startAt(*rowSet->GetProperty("Next"), nextID);
    }
    return ids;
}

// Back from the last page ("Last", "LID"), each page before started at the
// "Prev" and "PID" the page after named. Pages are counted back from the
// end, so the first may reach into the second: in order again, each page
// is taken up to where the next one starts.
template <class StartAt>
std::vector<uint32_t> BackwardPages(HObject* rowSet, int rows, StartAt startAt)
{
    StartAtFirstPage(rowSet, rows);
    std::vector<std::vector<uint32_t>> pages;
    uint32_t start = rowSet->GetProperty("LID")->GetDWord();
    if (start == 0)
        pages.push_back(PageIDs(rowSet));
    else
        startAt(*rowSet->GetProperty("Last"), start);
    while (start != 0 && pages.size() < 100000) {
        pages.push_back(PageIDs(rowSet));
        start = rowSet->GetProperty("PID")->GetDWord();
        if (start != 0)
            startAt(*rowSet->GetProperty("Prev"), start);
    }
    std::reverse(pages.begin(), pages.end());
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < pages.size(); ++i) {
        auto end = pages[i].end();
        if (i + 1 < pages.size() && !pages[i + 1].empty())
            end = std::find(pages[i].begin(), end, pages[i + 1].front());
        ids.insert(ids.end(), pages[i].begin(), end);
    }
    return ids;
}

// The chances, in percent of the draws, of a model test's random
// operations: an add below add, a key change below change, else a removal.
// A change below changeHeld and a removal below removeHeld take an entry the
// index holds, the others a record it does not.
struct OperationMix {
    unsigned add;
    unsigned change;
    unsigned changeHeld;
    unsigned removeHeld;
};

// The run of a model test over its fixture Test, which keeps model, freeIDs
// and random and gives the map's operations (Add, ChangeKey, Remove, each
// compared with the model), ExpectModel, MakeMap, LoadMap, NewFreeRecord and
// the kinds the map was made with.
template <class Test>
class ModelRun {
protected:
    // Random operations, the index held to the model after every 250. With
    // no record free, each operation takes an entry the index holds.
    template <class Map>
    void RunOperations(Map* map, int count, const OperationMix& mix)
    {
        Test& test = static_cast<Test&>(*this);
        for (int i = 0; i < count; ++i) {
            const unsigned choice = test.random() % 100;
            const bool noneFree = test.freeIDs.empty();
            if (test.model.empty() || (choice < mix.add && !noneFree))
                test.Add(map);
            else if (choice < mix.change || noneFree)
                test.ChangeKey(map, choice < mix.changeHeld || noneFree);
            else
                test.Remove(map, choice < mix.removeHeld || noneFree);
            if (::testing::Test::HasFatalFailure())
                return;
            if (i % 250 == 249)
                test.ExpectModel(map);
        }
    }
    // A new map over that many free records, the operations, then a reload
    // that must keep the kinds and the entries, more operations and another
    // reload.
    void RunWithReloads(int records, int operations, int afterReload, const OperationMix& mix)
    {
        Test& test = static_cast<Test&>(*this);
        auto* map = test.MakeMap();
        for (int i = 0; i < records; ++i)
            test.freeIDs.push_back(test.NewFreeRecord());
        RunOperations(map, operations, mix);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        test.ExpectModel(map);
        // The walks crossed from leaf to leaf.
        ASSERT_TRUE(map->LoadRoot());
        EXPECT_GE(map->GetRoot()->GetLevel(), 1) << test.model.size();
        test.Reload();
        map = test.LoadMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetComparisonKind(), test.Comparison());
        EXPECT_EQ(map->GetNormalizationKind(), test.Normalization());
        test.ExpectModel(map);
        RunOperations(map, afterReload, mix);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        test.Reload();
        test.ExpectModel(test.LoadMap());
    }
};
