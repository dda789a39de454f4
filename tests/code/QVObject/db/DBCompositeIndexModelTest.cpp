// The composite index against an independent model: a std::multimap over
// the parts' values, ordered position by position with the field index's
// model order (DBIndexModelSupport.h) and the directions of the reverse
// list, driven by random adds, edits of the records' values and removals.
// After every stretch of operations, and after reloads, the index must list
// exactly the model's records in order: both walks, seeks from probe keys
// in both directions, and page walks through the row set forwards (each
// page started with "SetHead" at the record "Next" names) and backwards
// from "Last".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DBCompositeIndexTestSupport.h"
#include "DBIndexModelSupport.h"
#include "objects/model/HArgs.h"
#include "objects/model/HIterator.h"

namespace {

using Values = std::vector<HValue>;

// The parts: field 1, the record's "MTime", field 2.
constexpr uint32_t kFirstField = 1;
constexpr uint32_t kSecondField = 2;

class CompositeOrder {
public:
    CompositeOrder(int kind, std::vector<bool> descending) : m_order(kind), m_descending(std::move(descending)) {}

    bool operator()(const Values& a, const Values& b) const
    {
        const size_t positions = std::min({a.size(), b.size(), m_descending.size()});
        for (size_t i = 0; i < positions; ++i) {
            const int order = m_order.Compare(a[i], b[i]);
            if (order != 0)
                return m_descending[i] ? order > 0 : order < 0;
        }
        return false;
    }

private:
    ModelOrder m_order;
    std::vector<bool> m_descending;
};

struct Setting {
    const char* name;
    uint16_t comparison;
    uint16_t normalization;
    std::vector<bool> descending;
};

class DBCompositeIndexModel : public DBCompositeIndexTest,
                              public ::testing::WithParamInterface<Setting>,
                              public ModelRun<DBCompositeIndexModel> {
protected:
    friend class ModelRun<DBCompositeIndexModel>;
    using Model = std::multimap<Values, uint32_t, CompositeOrder>;

    DBCompositeIndexModel() : model(CompositeOrder(GetParam().comparison, GetParam().descending)) {}

    HDBCompositeIndexMap* LoadMap() { return LoadComposite(); }
    uint32_t NewFreeRecord() { return NewDBRecord({})->GetID(); }
    int Comparison() const { return GetParam().comparison; }
    int Normalization() const { return GetParam().normalization; }

    HDBCompositeIndexMap* MakeMap()
    {
        Values reverse;
        for (bool descending : GetParam().descending)
            reverse.push_back(IntegerValue(descending ? 1 : 0));
        return NewComposite({IntegerValue(kFirstField), TextValue("MTime"), IntegerValue(kSecondField)}, reverse,
                            GetParam().normalization, GetParam().comparison);
    }

    // Values as a record holds them: texts (some empty) for field 1, a
    // modification time or none, and a number of either kind or none.
    Values AnyValues()
    {
        Values values{texts[random() % texts.size()], HValue(), HValue()};
        if (random() % 5 != 0)
            values[1].SetTimeStamp(1700000000 + static_cast<int32_t>(random() % 6) * 60);
        switch (random() % 4) {
        case 0:
            values[2] = IntegerValue(static_cast<int32_t>(random() % 5) - 2);
            break;
        case 1:
            values[2] = RealValue(static_cast<double>(random() % 5) / 2);
            break;
        default:
            break;
        }
        return values;
    }
    Values ModelKey(const Values& values) const
    {
        Values key;
        for (const HValue& value : values)
            key.push_back(ModelNormalized(GetParam().normalization, value));
        return key;
    }
    void Store(uint32_t id, const Values& values)
    {
        HDBRecord* record = DBRecordOf(id);
        SetFields(record, {{kFirstField, values[0]}, {kSecondField, values[2]}});
        if (values[1].IsEmpty())
            record->RemoveProperty("MTime");
        else
            record->SetProperty("MTime", values[1]);
    }
    uint32_t TakeFreeRecord() { return ::TakeFreeRecord(freeIDs, random); }
    Model::iterator AnyEntry() { return AnyModelEntry(model, random); }

    void Add(HDBCompositeIndexMap* map)
    {
        const uint32_t id = TakeFreeRecord();
        const Values values = AnyValues();
        Store(id, values);
        ASSERT_EQ(AddRecord(map, DBRecordOf(id)), 1);
        model.emplace(ModelKey(values), id);
    }
    // A record's values change and its entry moves; for a record the
    // index does not hold, nothing moves.
    void ChangeKey(HDBCompositeIndexMap* map, bool present)
    {
        if (!present) {
            const auto stale = CompositeKey(ModelKey(AnyValues()));
            const auto fresh = CompositeKey(ModelKey(AnyValues()));
            ASSERT_EQ(map->ChangeKey(stale->KeyValue(), freeIDs[random() % freeIDs.size()], fresh->KeyValue()), 0);
            return;
        }
        auto entry = AnyEntry();
        const uint32_t id = entry->second;
        const auto old = CompositeKey(entry->first);
        const Values values = AnyValues();
        Store(id, values);
        ASSERT_EQ(map->ChangeKey(old->KeyValue(), id, KeyOfRecord(map, DBRecordOf(id))->KeyValue()), 1);
        model.erase(entry);
        model.emplace(ModelKey(values), id);
    }
    void Remove(HDBCompositeIndexMap* map, bool present)
    {
        if (!present) {
            const auto key = CompositeKey(ModelKey(AnyValues()));
            ASSERT_EQ(map->Remove(key->KeyValue(), freeIDs[random() % freeIDs.size()]), 0);
            return;
        }
        auto entry = AnyEntry();
        const auto key = CompositeKey(entry->first);
        ASSERT_EQ(map->Remove(key->KeyValue(), entry->second), 1);
        freeIDs.push_back(entry->second);
        model.erase(entry);
    }
    // A page starts at the record the number names, placed by "SetHead"
    // with the sort definition's parts list, and at its id.
    void StartPageAt(HObject* rowSet, const HValue& number, uint32_t id)
    {
        EXPECT_EQ(RecordIDOfNumber(number.GetInt()), id);
        HArgs args;
        args.Add(HValue().SetObject(DBRecordOf(id)));
        args.Add(HValue().SetObject(Root()->GetObject("CompositeFIDs")));
        rowSet->Call("SetHead", args);
        rowSet->SetProperty("HID", IntegerValue(static_cast<int32_t>(id)));
    }
    auto PageStarter(HObject* rowSet)
    {
        return [this, rowSet](const HValue& number, uint32_t id) { StartPageAt(rowSet, number, id); };
    }

    void ExpectModel(HDBCompositeIndexMap* map)
    {
        SCOPED_TRACE("entries " + std::to_string(model.size()));
        const std::vector<uint32_t> ascending = ModelIDs(model.begin(), model.end());
        const std::vector<uint32_t> descending(ascending.rbegin(), ascending.rend());
        ExpectWalks(map, ascending);
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < 12; ++i) {
            const Values probe = ModelKey(AnyValues());
            const auto key = CompositeKey(probe);
            for (bool reverse : {true, false}) {
                map->SetReverse(reverse);
                EXPECT_EQ(SeekWalk(map, key->KeyValue()), ModelWalkFrom(model, probe, reverse))
                    << "seek, reverse " << reverse;
            }
        }
        map->SetReverse(1);
        HObject* rowSet = map->GetRowSet();
        EXPECT_EQ(ForwardPages(rowSet, 7, PageStarter(rowSet)), descending) << "pages";
        EXPECT_EQ(BackwardPages(rowSet, 7, PageStarter(rowSet)), descending) << "pages from the last";
    }

    Model model;
    Values texts = [] {
        Values pool{TextValue(""), HValue()};
        for (const char* text : {"あい", "アイ", "ｱｲ", "がき", "カキ", "漢字", "東京", "a", "A", "b", "10", "9",
                                 "e\xCC\x81", "\xC3\xA9"})
            pool.push_back(TextValue(text));
        return pool;
    }();
    std::vector<uint32_t> freeIDs;
    std::mt19937 random{20261221};
};

} // namespace

TEST_P(DBCompositeIndexModel, ListsTheModelsRecordsInOrderAlsoAfterReloads)
{
    RunWithReloads(700, 2000, 500, {50, 80, 77, 95});
}

INSTANTIATE_TEST_SUITE_P(Settings, DBCompositeIndexModel,
                         ::testing::Values(Setting{"Ascending", 2, 1, {false, false, false}},
                                           Setting{"NewestFirst", 2, 4, {false, true, false}},
                                           Setting{"CollatedDescending", 3, 4, {true, false, true}},
                                           Setting{"ShortReverseList", 5, 5, {true, true}}),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });
