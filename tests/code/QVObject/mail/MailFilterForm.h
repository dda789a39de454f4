// A posted filter form for the mail filter tests: named texts and numbers,
// and conditions appended with their count.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "QVObject/common/FilterConditions.h"
#include "objects/model/HObject.h"

namespace mailtest {

class FilterForm : public HObject {
public:
    const HValue* GetProperty(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? &HValue::GetNullValue() : &found->second;
    }
    FilterForm& Set(const std::string& name, const char* text)
    {
        values[name].SetString(text);
        return *this;
    }
    FilterForm& Set(const std::string& name, int32_t number)
    {
        values[name].SetInt(number);
        return *this;
    }
    // Appends the condition (type, text, operator) and counts it.
    FilterForm& Condition(const char* type, const char* text, const char* op)
    {
        const int32_t i = GetProperty("ConditionCount")->GetInt();
        Set(FilterConditionName("Type", i), type).Set(FilterConditionName("Text", i), text);
        Set(FilterConditionName("Expr", i), op).Set("ConditionCount", i + 1);
        return *this;
    }

    std::map<std::string, HValue> values;
};

} // namespace mailtest
