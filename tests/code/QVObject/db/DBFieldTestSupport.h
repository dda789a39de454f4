// Test fixture of a database with field definitions: the database
// "Orders", its "Fields" list, new fields by name and type, and the request
// parameters that error details are written to.
#pragma once

#include <map>
#include <string>

#include "DBTestSupport.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"

class DBFieldsTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        RequestParameters().clear();
        GetDBShellHooks().setRequestParameter = [](const char* name, const HValue& value) {
            RequestParameters()[name] = value.GetString();
        };
        fields = FieldList();
        ASSERT_NE(fields, nullptr);
    }

    static std::map<std::string, std::string>& RequestParameters()
    {
        static std::map<std::string, std::string> parameters;
        return parameters;
    }
    using DBOneDatabaseTest::NewField;
    HDBField* NewField(const char* name, const char* type)
    {
        HDBField* field = NewField(type);
        field->SetProperty("Name", name);
        return field;
    }

    HDBFields* fields = nullptr;
};
