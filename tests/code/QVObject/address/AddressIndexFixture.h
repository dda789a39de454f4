// Test fixture: an address index in an SQLite store file, bound as the
// relation "PersonIndex" of an owner object as the address book binds it,
// and a pool of stored cards to put into it. The store file is read back by
// Python's sqlite3 module and the object model's independent record reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../objects/BTreeModelStore.h"
#include "PythonReference.h"
#include "QVObject/address/AddressIndexClasses.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTreeSet.h"

inline HValue AddressKey(const std::string& text)
{
    HValue value;
    value.SetString(text.c_str());
    return value;
}

class AddressIndexTest : public ::testing::Test {
protected:
    static constexpr const char* kIndexName = "PersonIndex";
    static constexpr const char* kBackLink = "Person";

    void SetUp() override
    {
        RegisterAddressIndexClasses();
        ASSERT_TRUE(store.Create());
        HTarget* owner = NewObject();
        ASSERT_EQ(store.Root()->SetObject("Owner", owner), 1);
        auto* index = dynamic_cast<HAddressStringRelation*>(store.Get().CreateObject("AddressStringRelation"));
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(owner->AddRelation(kIndexName, index, kBackLink, RELATION_MAP), 1);
        auto* pool = dynamic_cast<HTreeSet*>(store.Get().CreateObject(HTreeSet::kClassName));
        ASSERT_EQ(store.Root()->SetObject("Cards", pool), 1);
    }

    HTarget* NewObject() { return dynamic_cast<HTarget*>(store.Get().CreateObject(HTarget::kClassName)); }
    HTarget* Owner() { return dynamic_cast<HTarget*>(store.Root()->GetObject("Owner")); }
    // The index as the owner holds it (loaded again after a reload).
    HAddressStringRelation* Index() { return dynamic_cast<HAddressStringRelation*>(Owner()->GetRelation(kIndexName)); }
    HTreeSet* Cards() { return dynamic_cast<HTreeSet*>(store.Root()->GetObject("Cards")); }
    // A new stored card in the pool; its id.
    uint32_t NewCard()
    {
        HTarget* card = NewObject();
        EXPECT_EQ(Cards()->Add(card), 1);
        // As an address card its viewer may read answers it.
        card->SetProperty("Readable", 1);
        return card->GetID();
    }
    HTarget* Card(uint32_t id) { return dynamic_cast<HTarget*>(Cards()->GetByID(id)); }
    // A new card put into the index under the key; its id, 0 when refused.
    uint32_t AddCard(const std::string& key)
    {
        const uint32_t id = NewCard();
        return Index()->Add(AddressKey(key), Card(id)) ? id : 0;
    }
    // The key the card's back-link holds; "-" without one.
    std::string BackLinkKey(uint32_t id)
    {
        HRelationItem* link = Card(id)->GetRelations().Find(kBackLink);
        return link ? link->GetValue().GetString() : "-";
    }

    // The entries (id, key) by the index's own cursor walk, in its order.
    std::vector<std::pair<uint32_t, std::string>> Walk(HAddressStringRelation* index)
    {
        std::vector<std::pair<uint32_t, std::string>> entries;
        if (index->Seek(HValue::GetNullValue(), 0))
            while (index->HasNextEntry()) {
                HAddressItem* item = index->GetRoot()->Next(nullptr);
                entries.emplace_back(item->GetID(), item->GetKey().GetText());
            }
        return entries;
    }

    // What the object model's reference scripts say of the closed store
    // file: "walk" lists the index's tree as [id, key] pairs, "show" decodes
    // a record; the text map commands rewrite one. The store is open again
    // afterwards.
    std::string InPython(const char* script, const std::string& arguments)
    {
        EXPECT_TRUE(store.Close());
        std::string output = RunPythonScript(std::string(QV_TEST_SOURCE_DIR) + "/" + script, store.Path() + " " + arguments);
        EXPECT_TRUE(store.Open());
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }
    std::string StoredTree(uint32_t indexID)
    {
        return InPython("../objects/fixtures/walk_btree_store.py", std::to_string(indexID));
    }
    std::string StoredRecord(uint32_t id, const std::string& command = "show")
    {
        return InPython("fixtures/text_map_record.py", std::to_string(id) + " " + command);
    }

    BTreeModelStore store;
};
