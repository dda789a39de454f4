// Fixture of the tests that search through stored condition groups: a stored
// object "Query" below the database's inner object, items added to its
// groups, records to search and the factory that builds the searches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBCalcTestSupport.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/records/HDBRecord.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

class DBStoredSearchTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        source = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("Query", source), 1);
    }
    // The numbers of the records the tree matches, "-" for no tree.
    std::string Hits(HDBSearchCondition* tree)
    {
        if (!tree)
            return "-";
        std::string hits;
        for (HDBRecord* record : records) {
            if (tree->Match(record))
                hits += (hits.empty() ? "" : ",") + std::to_string(record->GetProperty("RNumber")->GetInt());
        }
        return hits;
    }
    // An item of the group (1 to 3) of the stored structure.
    HTarget* Item(unsigned group, const HValue& fid, const HValue& text, const char* expr)
    {
        const std::string list = group == 1 ? "Conditions" : "Conditions" + std::to_string(group);
        auto* items = InterfaceOf<HCollection>(GetChildObject(source, list.c_str(), IFACE_COLLECTION, "List"));
        auto* item = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        EXPECT_EQ(items->AddTail(item), 1);
        if (!fid.IsEmpty())
            item->SetProperty("FID", fid);
        item->SetProperty("Text", text);
        item->SetProperty("Expr", expr);
        return item;
    }
    static HValue Id(HObject* field) { return HValue().SetInt(static_cast<int32_t>(field->GetID())); }

    HTarget* source = nullptr;
    std::vector<HDBRecord*> records;
    HDBSearchConditionFactory factory;
};
