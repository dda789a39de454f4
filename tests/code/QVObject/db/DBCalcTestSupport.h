// Fixture of the calculator tests: one database store with its "Fields"
// list, fields added in list order, records of the database's class and the
// calculator settings children, as the field-definition logic makes them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "DBTestSupport.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "objects/model/HValues.h"

class DBCalcTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        fields = FieldList();
        ASSERT_NE(fields, nullptr);
    }

    // A field of the type at the end of the list.
    HDBField* NewField(const char* type, int decimals = 0)
    {
        HDBField* field = DBOneDatabaseTest::NewField(type);
        field->SetProperty("Decimal", decimals);
        return field;
    }
    HDBRecord* NewRecord()
    {
        auto* record = dynamic_cast<HDBRecord*>(store->CreateObject(HDBRecord::kClassName));
        record->Attach();
        return record;
    }
    // The settings' "SumFields", holding the ids of the fields.
    static HValues* SumOf(HObject* settings, std::initializer_list<HObject*> summed)
    {
        auto* ids = dynamic_cast<HValues*>(GetChildObject(settings, "SumFields", IFACE_VECTOR, HValues::kClassName));
        ids->RemoveAll();
        for (HObject* field : summed)
            ids->Add(HValue().SetInt(static_cast<int32_t>(field->GetID())));
        return ids;
    }
    static HValue Id(HObject* field) { return HValue().SetInt(static_cast<int32_t>(field->GetID())); }

    HDBFields* fields = nullptr;
};
