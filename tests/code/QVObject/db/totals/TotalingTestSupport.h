// Test fixture of saved totals and graphs: the design-right fixture's
// database "Orders" with one field of each kind a totaling or graph judges,
// a second database "Customers" that lookup fields of "Orders" read through
// a field relation, and the field ids by name.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/relations/HDBFieldRelation.h"

class DBTotalingTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        for (const char* type : {"String", "Text", "Number", "URL", "Boolean", "Radio", "Select", "User", "Date",
                                 "Time", "DateTime", "File", "Image", "Calc", "Numbering", "TimeSpan",
                                 "AppAddress", "AppFile", "CountButton", "CheckBoxList"})
            ids[type] = NewField(type)->GetID();
        // A time calculation that sums spans gives a span; one that adds a
        // span to a date gives a date.
        HDBField* spanCalc = NewField("TimeCalc");
        GetOrCreateTimeCalculator(spanCalc)->SetProperty("CalcType", "Sum");
        ids["SpanCalc"] = spanCalc->GetID();
        HDBField* dateCalc = NewField("TimeCalc");
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(dateCalc);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", HValue().SetInt(static_cast<int32_t>(ids["Date"])));
        calculator->SetProperty("Operator", "Plus");
        calculator->SetProperty("Operand2", HValue().SetInt(static_cast<int32_t>(ids["TimeSpan"])));
        ids["DateCalc"] = dateCalc->GetID();

        customers = NewDatabase("Customers");
        customersInner = InnerOf(customers);
        HSQLiteDatabase* other = stores.at(customers->GetID()).get();
        auto* otherFields =
            dynamic_cast<HDBFields*>(GetChildObject(customersInner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        for (const char* type : {"String", "Number", "Text", "CheckBoxList"}) {
            auto* field = dynamic_cast<HDBField*>(other->CreateObject(HDBField::kClassName));
            EXPECT_EQ(otherFields->AddTail(field), 1);
            field->SetProperty("Type", type);
            related[type] = field->GetID();
        }
        auto* relations = dynamic_cast<HContainerList*>(
            GetChildObject(inner, "FieldRelations", IFACE_COLLECTION, HDBFieldRelations::kClassName));
        relation = dynamic_cast<HDBFieldRelation*>(store->CreateObject(HDBFieldRelation::kClassName));
        EXPECT_EQ(relations->AddTail(relation), 1);
        relation->SetProperty("FID", static_cast<int>(ids["String"]));
        relation->SetProperty("RDID", static_cast<int>(customers->GetID()));
        relation->SetProperty("RFID", static_cast<int>(related["String"]));
        for (const char* type : {"Number", "Text", "CheckBoxList"})
            ids[std::string("LookupOf") + type] = NewLookup(related[type])->GetID();
        ids["LookupWithoutRelation"] = NewField("Relation")->GetID();
    }

    // A lookup field of "Orders" reading that field of "Customers".
    HDBField* NewLookup(uint32_t relatedFID)
    {
        HDBField* field = NewField("Relation");
        field->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(relatedFID)));
        GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        EXPECT_EQ(field->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
        return field;
    }
    static HValue Id(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static std::string TextOf(const HValue& value)
    {
        const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
        return text ? text : "";
    }
    // The field's id as the edit page sends it.
    HValue Sent(const char* name) { return Text(std::to_string(ids.at(name)).c_str()); }

    std::map<std::string, uint32_t> ids;
    std::map<std::string, uint32_t> related;
    HDBDatabase* customers = nullptr;
    HObject* customersInner = nullptr;
    HDBFieldRelation* relation = nullptr;
};
