// HDetailedSearchQuery: a query object that lives only in the request, with
// named properties of any name and its conditions as the child
// "Conditions" (HDetailedSearchConditionColl), in the shape of a stored
// query, so that a search loads it as it loads one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVObject/common/HDetailedSearch.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HDetailedSearchConditionColl : public HObject, public HCollection, public HIterator {
public:
    // Kind 5: the collection part; nothing else.
    void* GetInterface(int kind) override;
    int32_t GetCount() override { return static_cast<int32_t>(m_conditions.size()); }
    int IsEmpty() override { return m_conditions.empty(); }
    // Appends a condition loaded from the object; one whose operator is out
    // of range stays, empty, and never matches. 0 for no object.
    int Add(HObject* object) override;
    void RemoveAll() override;
    HIterator* GetIterator() override;
    int HasNext() override { return m_next < m_conditions.size(); }
    // HInvalidArgumentException when no condition is left.
    HObject* GetNext() override;
    // Appends a copy of the condition's item, text and operator.
    void AddCopy(const HDetailedSearchCondition& condition);

private:
    std::vector<std::unique_ptr<HDetailedSearchCondition>> m_conditions;
    size_t m_next = 0;
};

class HDetailedSearchQuery : public HObject {
public:
    // The named property; the null value when missing.
    const HValue* GetProperty(const char* name) override;
    // Every typed form goes through the HValue one: an empty value removes
    // the property, an object value is ignored, any other sets it.
    void SetProperty(const char* name, const char* text, int32_t length) override;
    void SetProperty(const char* name, const HDateTime& value) override;
    void SetProperty(const char* name, const HTime& value) override;
    void SetProperty(const char* name, const HDate& value) override;
    void SetProperty(const char* name, const time_t& stamp) override;
    void SetProperty(const char* name, double value) override;
    void SetProperty(const char* name, uint32_t value) override;
    void SetProperty(const char* name, int value) override;
    void SetProperty(const char* name, const HBasicString<>& text) override;
    void SetProperty(const char* name, const char* text) override;
    int SetProperty(const char* name, const HValue& value) override;
    void RemoveProperty(const char* name) override;
    // "Conditions": the condition collection.
    HObject* GetObject(const char* name) override;

    HDetailedSearchConditionColl& GetConditions() { return m_conditions; }

private:
    std::map<std::string, HValue> m_properties;
    HDetailedSearchConditionColl m_conditions;
};
