// The index upkeep of record changes on a real database store: after random
// inserts, edits and deletions every field, creation-time, what's-new and
// sort index and every creator's copy lists exactly the model's records in
// order, also after reloads and after rebuilds in small batches; the edge
// cases of the key changes, the failures and the completeness tests.
#include "QVObject/db/index/DBIndexUpkeep.h"

#include <gtest/gtest.h>

#include <random>

#include "db/DBIndexUpkeepTestSupport.h"
#include "ThrownCode.h"

namespace {

class DBIndexUpkeepModel : public DBIndexUpkeepTest {
protected:
    HValue AnyTitle()
    {
        static const std::vector<HValue> pool = KeyPool(Pool::kTexts);
        return pool[random() % pool.size()];
    }
    HValue AnyAmount()
    {
        if (random() % 6 == 0)
            return HValue();
        return HValue().SetReal(static_cast<double>(static_cast<int>(random() % 9) - 4) / 2);
    }
    HObject* AnyCreator()
    {
        HObject* creators[] = {owner, second, member, nullptr};
        return creators[random() % 4];
    }
    uint32_t AnyRecord()
    {
        auto at = model.begin();
        std::advance(at, random() % model.size());
        return at->first;
    }
    void RunOperations(int count)
    {
        for (int step = 1; step <= count; ++step) {
            const unsigned choice = random() % 20;
            if (model.empty() || choice < 9) {
                Insert(AnyCreator(), AnyTitle(), AnyAmount());
            } else if (choice < 16) {
                const HValue newTitle = AnyTitle();
                const HValue newAmount = AnyAmount();
                const unsigned which = random() % 4;
                Edit(AnyRecord(), which & 1 ? &newTitle : nullptr, which & 2 ? &newAmount : nullptr);
            } else {
                Delete(AnyRecord());
            }
            if (step % 100 == 0) {
                SCOPED_TRACE("after step " + std::to_string(step));
                ExpectIndexes();
            }
        }
    }

    std::mt19937 random{20261220};
};

TEST_F(DBIndexUpkeepModel, EveryIndexListsTheModelsRecordsAfterChangesReloadsAndBatchedRebuilds)
{
    RunOperations(400);
    Reload();
    ExpectIndexes();
    RunOperations(200);
    Reload();
    ExpectIndexes();
    ASSERT_GT(model.size(), 40u);
    // Rebuilt from the records in batches of 7, a commit between batches.
    SetUnit(7);
    RebuildFieldIndex(did, title);
    RebuildFieldIndex(did, amount);
    RebuildCreateTimeIndex(did);
    RebuildWhatsNewIndex(did);
    RebuildCompositeIndexesOfFields(did, {title, amount});
    RebuildCreatorIndex(did, 0);
    {
        SCOPED_TRACE("rebuilt");
        ExpectIndexes();
    }
    EXPECT_EQ(AreFieldIndexesComplete(Inner()), 1);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
    RunOperations(100);
    Reload();
    ExpectIndexes();
}

// The key-change rules, each on a fresh database.
TEST_F(DBIndexUpkeepTest, AnAddOfARecordAlreadyIndexedAddsASecondEntry)
{
    // Without a creator: a creator's copy refuses the record a second time.
    const uint32_t id = Insert(nullptr, TextValue("a"), HValue().SetReal(1));
    UpdateFieldIndex(Inner(), Field(title), Record(id), HValue(), true);
    EXPECT_EQ(Field(title)->GetObject("Index")->GetProperty("Count")->GetInt(), 2);
    EXPECT_EQ(IsFieldIndexComplete(inner, Field(title)), 0);
}

TEST_F(DBIndexUpkeepTest, AnEditAwayFromASortDefinitionsPartsLeavesItsIndexAlone)
{
    // byAmount has no "MTime" part; byTitle has one and follows every edit.
    const uint32_t id = Insert(owner, TextValue("a"), HValue().SetReal(1));
    auto stampOf = [&](uint32_t definition) {
        return dynamic_cast<HDBCompositeIndexMap*>(Definition(definition)->GetObject("Index"))->GetChangeStamp();
    };
    const uint32_t amountStamp = stampOf(byAmount);
    const uint32_t titleStamp = stampOf(byTitle);
    Edit(id, nullptr, nullptr);
    EXPECT_EQ(stampOf(byAmount), amountStamp);
    EXPECT_NE(stampOf(byTitle), titleStamp);
    ExpectIndexes();
    const HValue other = HValue().SetReal(2);
    Edit(id, nullptr, &other);
    EXPECT_NE(stampOf(byAmount), amountStamp);
    ExpectIndexes();
}

// Indexes of stored data may normalise and collate.
class DBIndexUpkeepNormalizing : public DBIndexUpkeepTest {
protected:
    DBIndexUpkeepNormalizing()
    {
        titleNormalization = 4;
        titleComparison = 3;
    }
};

TEST_F(DBIndexUpkeepNormalizing, AChangedTextStoredDecomposedLeavesNoStaleEntry)
{
    // Stored composed by the NFC indexes; the old value is the decomposed
    // text the record held.
    const uint32_t id = Insert(owner, TextValue("カ\xE3\x82\x99"), HValue());
    const HValue next = TextValue("あい");
    Edit(id, &next, nullptr);
    EXPECT_EQ(Definition(byTitle)->GetObject("Index")->GetProperty("Count")->GetInt(), 1);
    EXPECT_EQ(Field(title)->GetObject("Index")->GetProperty("Count")->GetInt(), 1);
}

TEST_F(DBIndexUpkeepTest, MissingOrWrongIndexesFail)
{
    const uint32_t id = Insert(owner, TextValue("a"), HValue());
    Field(memo)->SetProperty("Sort", 1);
    EXPECT_EQ(ThrownCode<HServerException>([&] { UpdateFieldIndex(Inner(), Field(memo), Record(id), HValue(), true); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { IsFieldIndexComplete(inner, Field(memo)); }), 501);
    Inner()->RemoveObject("CreateTimeIndex");
    EXPECT_EQ(HasCreateTimeIndex(inner), false);
    EXPECT_EQ(ThrownCode<HServerException>([&] { UpdateCreateTimeIndex(inner, Record(id), HValue(), true); }), 501);
    // A sort definition whose "Index" is a field index.
    Definition(byAmount)->RemoveObject("Index");
    EXPECT_EQ(Definition(byAmount)->SetObject("Index", Store()->CreateObject(HDBIndexMap::kClassName)), 1);
    EXPECT_EQ(ThrownCode<HServerException>([&] { UpdateCompositeIndexes(inner, Record(id), HValue(), {}, true); }), 101);
}

TEST_F(DBIndexUpkeepTest, ARefusedCreatorCopyLeavesTheFieldIndexAsItWas)
{
    const uint32_t id = Insert(owner, TextValue("a"), HValue());
    // The record's copy entry is stale: the copy holds it under another key,
    // so adding it again is refused.
    auto* copy = dynamic_cast<HMap*>(CreatorCopy(owner->GetID(), std::to_string(title)));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->ChangeKey(TextValue("a"), id, TextValue("zz")), 1);
    HObject* index = Field(title)->GetObject("Index");
    const std::vector<uint32_t> before = IndexWalk(dynamic_cast<HDBIndexMap*>(index));
    const HValue next = TextValue("b");
    Record(id)->SetValue(title, next);
    EXPECT_EQ(ThrownCode<HServerException>([&] { UpdateFieldIndex(Inner(), Field(title), Record(id), TextValue("a"), false); }), 101);
    EXPECT_EQ(IndexWalk(dynamic_cast<HDBIndexMap*>(index)), before);
    EXPECT_EQ(InterfaceOf<HMap>(index)->Exists(TextValue("a"), id), 1);
    EXPECT_EQ(InterfaceOf<HMap>(index)->Exists(next, id), 0);
}

TEST_F(DBIndexUpkeepTest, CompletenessFollowsTheIndexesAndRepairMendsThem)
{
    for (const char* text : {"a", "b", "c"})
        Insert(second, TextValue(text), HValue().SetReal(1));
    EXPECT_EQ(AreFieldIndexesComplete(Inner()), 1);
    // A field that is not indexed always passes.
    EXPECT_EQ(IsFieldIndexComplete(inner, Field(memo)), 1);
    const uint32_t id = model.begin()->first;
    Field(amount)->RemoveIndexEntry(Record(id));
    EXPECT_EQ(IsFieldIndexComplete(inner, Field(amount)), 0);
    EXPECT_EQ(IsFieldIndexComplete(inner, Field(title)), 1);
    EXPECT_EQ(AreFieldIndexesComplete(inner), 0);
    RepairFieldIndexes(did);
    EXPECT_EQ(AreFieldIndexesComplete(Inner()), 1);
    ExpectIndexes();
}

TEST_F(DBIndexUpkeepTest, ClearingAndRemovingLeaveTheSortIndexesEmpty)
{
    const uint32_t id = Insert(owner, TextValue("a"), HValue().SetReal(3));
    Insert(second, TextValue("b"), HValue());
    RemoveFromCompositeIndexes(Inner(), Record(id));
    EXPECT_EQ(Definition(byTitle)->GetObject("Index")->GetProperty("Count")->GetInt(), 1);
    EXPECT_EQ(Definition(byAmount)->GetObject("Index")->GetProperty("Count")->GetInt(), 1);
    // The creator copies stay until the record itself goes.
    EXPECT_EQ(RecordsOf(CreatorCopy(owner->GetID(), std::to_string(byTitle))), std::vector<uint32_t>{id});
    ClearCompositeIndexes(inner);
    EXPECT_EQ(Definition(byTitle)->GetObject("Index")->GetProperty("Count")->GetInt(), 0);
    EXPECT_EQ(Definition(byAmount)->GetObject("Index")->GetProperty("Count")->GetInt(), 0);
}

TEST_F(DBIndexUpkeepTest, DeletedRecordsLeaveEveryIndexAndCreatorCopy)
{
    std::vector<uint32_t> ids;
    for (const char* text : {"a", "b", "c", "d"})
        ids.push_back(Insert(owner, TextValue(text), HValue().SetReal(1)));
    for (uint32_t id : ids)
        Delete(id);
    ExpectIndexes();
    Reload();
    ExpectIndexes();
    for (const std::string& name : {std::string(kCreatorRecords), std::string(kCreatorWhatsNew),
                                    std::string(kCreatorCreateTime), std::to_string(title), std::to_string(byTitle)})
        EXPECT_EQ(CreatorCopy(owner->GetID(), name)->GetProperty("Count")->GetInt(), 0) << name;
}

} // namespace
