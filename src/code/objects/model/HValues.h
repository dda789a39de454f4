// HValues: a stored, ordered vector of values (class "Items") offered to
// scripts and application code through the value-vector interface. An
// element is never an empty value or an object value: both are refused on
// the way in, so every stored element has a stored form.
#pragma once

#include <cstdint>

#include "objects/model/HItems.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"

class HValues : public HPersist, public HVector, public HVectorIterator {
public:
    static constexpr const char* kClassName = "Items";
    using ElementList = HPersistItems<HValue>;

    explicit HValues(HDatabase* store) : HPersist(store) {}

    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    // A signed 32-bit count, then each element.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    int32_t GetCount() override { return m_elements.GetCount(); }
    int IsEmpty() override { return m_elements.GetCount() == 0; }
    // A negative index, or one at or past the end, appends. HToolsException 2
    // when memory runs out.
    int InsertAt(int32_t index, const HValue& value) override;
    int Add(const HValue& value) override;
    int SetAt(int32_t index, const HValue& value) override;
    int RemoveAt(int32_t index) override;
    void RemoveEqual(const HValue& value) override;
    void RemoveAll() override;
    int Contains(const HValue& value) override { return IndexOf(value) >= 0; }
    int32_t IndexOf(const HValue& value) override;
    const HValue* GetAt(int32_t index) override;
    HVectorIterator* GetIterator() override;

    int HasNext() override { return m_position != nullptr; }
    // HInvalidArgumentException past the last element.
    const HValue* GetNext() override;

protected:
    static bool IsAccepted(const HValue& value);
    // Inserts a copy before the position (appends for null); marks modified.
    void InsertBefore(ElementList::Position position, const HValue& value);
    ElementList::Position PositionAt(int32_t index) const;
    const ElementList& GetElements() const { return m_elements; }

private:
    ElementList m_elements;
    ElementList::Position m_position = nullptr;
};
