// Test fixture of a database with field definitions: the database
// "Orders", its "Fields" list, new fields by name and type, and the request
// parameters that error details are written to.
#pragma once

#include <map>
#include <string>

#include "DBTestSupport.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFields.h"

class DBFieldsTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        RequestParameters().clear();
        GetDBShellHooks().setRequestParameter = [](const char* name, const HValue& value) {
            RequestParameters()[name] = value.GetString();
        };
        database = NewDatabase("Orders");
        inner = InnerOf(database);
        store = stores.at(database->GetID()).get();
        fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        ASSERT_NE(fields, nullptr);
    }

    static std::map<std::string, std::string>& RequestParameters()
    {
        static std::map<std::string, std::string> parameters;
        return parameters;
    }
    HDBField* NewField(const char* name, const char* type)
    {
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field;
    }

    HDBDatabase* database = nullptr;
    HObject* inner = nullptr;
    HSQLiteDatabase* store = nullptr;
    HDBFields* fields = nullptr;
};
