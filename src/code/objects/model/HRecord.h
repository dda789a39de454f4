// HRecord: a stored object with properties, children and relations that also
// keeps values under 32-bit field numbers, the stored form of a row with
// numbered fields. The numbered values stay in the order in which their
// numbers were first set; lookups search that list, which stays short.
#pragma once

#include <cstdint>

#include "objects/model/HItems.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValueItem.h"

class HRecord : public HTarget {
public:
    static constexpr const char* kClassName = "Record";
    static constexpr int kInterfaceKind = IFACE_RECORD;
    using ValueList = HPersistItems<HValueItem>;

    explicit HRecord(HDatabase* store) : HTarget(store) {}

    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    // The HTarget sections, then the numbered values.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    virtual int32_t GetValueCount() { return m_values.GetCount(); }
    virtual int IsValueListEmpty() { return m_values.GetCount() == 0; }
    // Appends a new number, replaces the value of an existing one, and a
    // value with tag 0 removes the number: 1 and marked modified. An object
    // value, or tag 0 for a number that is not there, answers 0.
    virtual int SetValue(uint32_t number, const HValue& value);
    // 1 and marked modified when the number was there.
    virtual int RemoveValue(uint32_t number);
    // Marks the record modified even when it had no numbered values.
    virtual void RemoveAllValues();
    // Never null: the shared null value when the number is not there.
    virtual const HValue* GetValue(uint32_t number);
    virtual int HasValue(uint32_t number);

    // The numbered values in list order, for iterating them.
    const ValueList& GetValueList() const { return m_values; }

private:
    ValueList::Position FindNumber(uint32_t number) const;

    ValueList m_values;
};
