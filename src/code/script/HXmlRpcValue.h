// HXmlRpcValue: a tree of typed values in the XML-RPC data model: scalars
// (int, double, boolean, string, dateTime, date, base64) and the containers
// array and struct, which own their items and members. API commands build
// such trees for their results; page templates read them through properties
// and methods, walk containers with "for each", and write the response XML
// from the scalars' text forms. A value starts as kind none; the first setter
// or adder decides whether it is a scalar or a container, and a container
// stays one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/collections/HHashMapStringToPtr.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HXmlRpcValue : public HObject, public HCollection, public HIterator {
public:
    enum Kind : int32_t {
        kNone = 0,
        kInt = 1,
        kDouble = 2,
        kBoolean = 3,
        kString = 4,
        kDateTime = 5,
        kDate = 6,
        kBase64 = 7,
        kArray = 8,
        kStruct = 9,
    };

    HXmlRpcValue() = default;
    ~HXmlRpcValue() override;

    // Script surface: "Type", "ScalarValue", "Name", "IsEmpty", else a struct
    // member's scalar; methods "GetValue", "HasValue", else a struct member
    // as an object.
    void* GetInterface(int kind) override;
    const HValue* GetProperty(const char* name) override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Items of an array, members of a struct; 0 for a scalar.
    int32_t GetCount() override;
    int IsEmpty() override { return GetCount() < 1; }
    // Only an array with items or a struct with members can be walked
    // (else HServerException 501).
    HIterator* GetIterator() override;
    int HasNext() override;
    // The current item or member; HServerException 11052 when none is.
    HObject* GetNext() override;

    int32_t GetKind() const { return m_kind; }
    const HBasicString<>& GetName() const { return m_name; }
    void SetName(const HBasicString<>& name) { m_name = name; }

    // Setters: 0 for an array or struct (nothing changes), else 1.
    int SetString(const HBasicString<>& text);
    int SetInt(int32_t number);
    int SetDouble(double number);
    int SetDateTime(const HDateTime& dateTime);
    int SetDate(const HDate& date);
    // The kind's value read from its XML text: numbers with strtol/strtod
    // (no digits: HServerException 11052), booleans from "true", "false" or a
    // number, base64 decoded, strings unescaped and read as value texts,
    // dateTime as ISO 8601 (an unreadable text leaves the payload). Kinds
    // none and date, and numbers outside 1-9, throw 11053.
    int SetFromText(int32_t kind, const char* text);
    // The kind's value taken from an HValue, without decoding (11053 as above).
    int SetValue(int32_t kind, const HValue& value);
    // Turns a value of kind none or string into kind (1-9 but not date),
    // as the reader needs when white space came before "array" or "struct";
    // 11053 for such a kind, 11052 when the current kind does not allow it.
    void SetKind(int32_t kind);

    // Makers: a new value with the setter applied, or null when it refuses.
    static HXmlRpcValue* NewString(const HBasicString<>& text) { return Make(&HXmlRpcValue::SetString, text); }
    static HXmlRpcValue* NewInt(int32_t number) { return Make(&HXmlRpcValue::SetInt, number); }
    static HXmlRpcValue* NewDouble(double number) { return Make(&HXmlRpcValue::SetDouble, number); }
    static HXmlRpcValue* NewDateTime(const HDateTime& dateTime) { return Make(&HXmlRpcValue::SetDateTime, dateTime); }
    static HXmlRpcValue* NewDate(const HDate& date) { return Make(&HXmlRpcValue::SetDate, date); }
    static HXmlRpcValue* NewFromText(int32_t kind, const char* text) { return Make(&HXmlRpcValue::SetFromText, kind, text); }
    static HXmlRpcValue* NewFromValue(int32_t kind, const HValue& value) { return Make(&HXmlRpcValue::SetValue, kind, value); }

    // Containers. The value (of kind none or the container's kind) takes
    // ownership of the item or member and answers 1; any other kind answers
    // 0 and the caller keeps it. A member stored under a present name
    // replaces (and destroys) the earlier one; its own name is not changed.
    int AddArrayItem(HXmlRpcValue* item);
    int SetMember(const char* name, HXmlRpcValue* member);

    // Adders: a value of kind none becomes the container first; 1 when the
    // new item or member was made and attached, else 0.
    int AddStringItem(const HBasicString<>& text) { return AddItem(&HXmlRpcValue::SetString, text); }
    int AddIntItem(int32_t number) { return AddItem(&HXmlRpcValue::SetInt, number); }
    int AddDoubleItem(double number) { return AddItem(&HXmlRpcValue::SetDouble, number); }
    int AddDateTimeItem(const HDateTime& dateTime) { return AddItem(&HXmlRpcValue::SetDateTime, dateTime); }
    int AddItemFromText(int32_t kind, const char* text) { return AddItem(&HXmlRpcValue::SetFromText, kind, text); }
    int AddValueItem(int32_t kind, const HValue& value) { return AddItem(&HXmlRpcValue::SetValue, kind, value); }
    int AddStringMember(const char* name, const HBasicString<>& text) { return AddMember(name, &HXmlRpcValue::SetString, text); }
    int AddIntMember(const char* name, int32_t number) { return AddMember(name, &HXmlRpcValue::SetInt, number); }
    int AddDoubleMember(const char* name, double number) { return AddMember(name, &HXmlRpcValue::SetDouble, number); }
    int AddDateTimeMember(const char* name, const HDateTime& dateTime)
    {
        return AddMember(name, &HXmlRpcValue::SetDateTime, dateTime);
    }
    int AddDateMember(const char* name, const HDate& date) { return AddMember(name, &HXmlRpcValue::SetDate, date); }
    int AddMemberFromText(const char* name, int32_t kind, const char* text)
    {
        return AddMember(name, &HXmlRpcValue::SetFromText, kind, text);
    }
    int AddValueMember(const char* name, int32_t kind, const HValue& value)
    {
        return AddMember(name, &HXmlRpcValue::SetValue, kind, value);
    }

    // Readers. GetItem: an array's item (an index outside the list throws
    // HInvalidArgumentException) or a struct's member at that place (null
    // outside). The scalar readers answer the shared null value for kinds
    // none, array and struct and for a missing item or member.
    HXmlRpcValue* GetItem(int32_t index);
    HXmlRpcValue* GetMember(const char* name) const;
    const HValue& GetScalar() const;
    const HValue& GetItemValue(int32_t index);
    const HValue& GetMemberValue(const char* name) const;

private:
    bool IsContainer() const { return m_kind == kArray || m_kind == kStruct; }
    template <class... Params, class... Args>
    static HXmlRpcValue* Make(int (HXmlRpcValue::*set)(Params...), Args&&... args)
    {
        auto value = std::make_unique<HXmlRpcValue>();
        return (value.get()->*set)(std::forward<Args>(args)...) ? value.release() : nullptr;
    }
    template <class... Params, class... Args>
    int AddItem(int (HXmlRpcValue::*set)(Params...), Args&&... args)
    {
        if (!BecomeContainer(kArray))
            return 0;
        std::unique_ptr<HXmlRpcValue> item(Make(set, std::forward<Args>(args)...));
        return item && AddArrayItem(item.get()) ? (item.release(), 1) : 0;
    }
    template <class... Params, class... Args>
    int AddMember(const char* name, int (HXmlRpcValue::*set)(Params...), Args&&... args)
    {
        if (!BecomeContainer(kStruct))
            return 0;
        std::unique_ptr<HXmlRpcValue> member(Make(set, std::forward<Args>(args)...));
        if (!member)
            return 0;
        member->SetName(name);
        return SetMember(name, member.get()) ? (member.release(), 1) : 0;
    }
    // Kind none becomes the container; false for any other kind but it.
    bool BecomeContainer(int32_t kind);
    // The member at a place in insertion order, or null.
    HXmlRpcValue* MemberAt(int32_t index) const;
    // The text form of "ScalarValue"; false for kinds without one.
    bool ScalarText(HValue& out) const;

    int32_t m_kind = kNone;
    HValue m_payload;
    HBasicString<> m_name;
    std::vector<std::unique_ptr<HXmlRpcValue>> m_items;
    // Owns its values; case-sensitive names in insertion order.
    std::unique_ptr<HHashMapStringToPtr> m_members;
    int32_t m_itemPosition = 0;
    HHashMapStringToPtr::Node* m_memberPosition = nullptr;
    HValue m_result;
};
