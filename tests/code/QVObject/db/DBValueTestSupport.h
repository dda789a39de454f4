// Helpers of the value tests: a stand-in for a field definition (named
// settings and children, read by name as the stored field answers them), a
// plain value list, a string's bytes and the code of a server error.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

inline std::string Text(const HBasicString<>& text)
{
    return std::string(text.GetText(), text.GetLength());
}

// The code of the HServerException that the call throws; 0 when none.
inline int ServerCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HServerException& error) {
        return error.GetCode();
    }
    return 0;
}

// A value vector of any values, object values too, as script lists hold.
class ValueList : public HObject, public HVector {
public:
    void* GetInterface(int kind) override
    {
        return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : HObject::GetInterface(kind);
    }
    int32_t GetCount() override { return static_cast<int32_t>(values.size()); }
    const HValue* GetAt(int32_t index) override { return &values.at(static_cast<size_t>(index)); }
    HVectorIterator* GetIterator() override { return nullptr; }
    std::vector<HValue> values;
};

class FieldSettings : public HObject {
public:
    FieldSettings() = default;
    explicit FieldSettings(const char* type) { Set("Type", type); }

    FieldSettings& Set(const char* name, const char* text)
    {
        m_properties[name].SetString(text);
        return *this;
    }
    FieldSettings& Set(const char* name, int number)
    {
        m_properties[name].SetInt(number);
        return *this;
    }
    FieldSettings& Options(std::initializer_list<const char*> texts)
    {
        auto list = std::make_unique<ValueList>();
        for (const char* text : texts)
            list->values.emplace_back().SetString(text);
        m_children["Options"] = std::move(list);
        return *this;
    }
    // The calculator child of a Calc field.
    FieldSettings& Calculator()
    {
        auto calculator = std::make_unique<FieldSettings>();
        m_calculator = calculator.get();
        m_children["Calc"] = std::move(calculator);
        return *m_calculator;
    }

    const HValue* GetProperty(const char* name) override
    {
        auto found = m_properties.find(name);
        return found == m_properties.end() ? &HValue::GetNullValue() : &found->second;
    }
    HObject* GetObject(const char* name) override
    {
        auto found = m_children.find(name);
        return found == m_children.end() ? nullptr : found->second.get();
    }

private:
    std::map<std::string, HValue> m_properties;
    std::map<std::string, std::unique_ptr<HObject>> m_children;
    FieldSettings* m_calculator = nullptr;
};
