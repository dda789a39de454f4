// The XML-RPC value tree (see HXmlRpcValue.h).
#include "script/HXmlRpcValue.h"

#include <cstdlib>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"
#include "script/TextEncodings.h"
#include "script/XmlRpcText.h"

namespace {

// Builds, reads and walks a tree of typed values in which one object acts as scalar, array or
// struct according to m_kind. Scalar setters fill one payload and refuse containers, while the
// container adders claim a value of kind none and take over a child only when they answer 1.
// Script reads enter through GetProperty and Call, which look up members or format the payload and
// keep computed answers in the shared m_result. The walk position also lives in the object, so a
// second GetIterator on the same value restarts the first walk.
enum XmlRpcError { kNotIterable = 501, kBadNumber = 11052, kBadKind = 11053 };

// The "Type" texts by kind; null for none and date.
constexpr const char* kTypeNames[] = {
    nullptr, "int", "double", "boolean", "string", "dateTime.iso8601", nullptr, "base64", "array", "struct",
};

// strtol in base 10; no digits throw 11052.
int32_t ReadInteger(const char* text)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // The end pointer tells a missing number from a real zero: "0" moves it, "abc" leaves it at
    // the start and throws. Text after the digits is ignored, so "12px" reads as 12.
    if (end == text)
        HTHROW(HServerException, kBadNumber);
    return static_cast<int32_t>(number);
}

} // namespace

HXmlRpcValue::~HXmlRpcValue()
{
    if (!m_members)
        return;
    // The map holds bare void pointers, so the members are deleted by hand; array items go with
    // their vector of unique_ptr.
    for (auto* node = m_members->GetStartPosition(); node; node = node->pNext)
        delete static_cast<HXmlRpcValue*>(node->value);
}

void* HXmlRpcValue::GetInterface(int kind)
{
    // With several base classes the cast must pick the HCollection part before the type is lost in
    // void*; the receiver has to cast back to exactly that type.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

// --- Scalars

int HXmlRpcValue::SetString(const HBasicString<>& text)
{
    // The temporary HValue lives until the whole call ends, so SetValue can read from it.
    return SetValue(kString, HValue().SetString(text));
}

int HXmlRpcValue::SetInt(int32_t number)
{
    return SetValue(kInt, HValue().SetInt(number));
}

int HXmlRpcValue::SetDouble(double number)
{
    return SetValue(kDouble, HValue().SetReal(number));
}

int HXmlRpcValue::SetDateTime(const HDateTime& dateTime)
{
    return SetValue(kDateTime, HValue().SetDateTime(dateTime));
}

int HXmlRpcValue::SetDate(const HDate& date)
{
    // Dates do not go through SetValue, whose switch throws for kDate, so the container check is
    // repeated here.
    if (IsContainer())
        return 0;
    m_payload.SetDate(date);
    m_kind = kDate;
    return 1;
}

int HXmlRpcValue::SetValue(int32_t kind, const HValue& value)
{
    // This test comes before the kind is looked at: a container answers 0 even for a kind that
    // would otherwise throw.
    if (IsContainer())
        return 0;
    switch (kind) {
    case kInt:
    case kBoolean:
        // Booleans share the integer payload, so one may hold 7; ScalarText reduces it to 0 or 1.
        m_payload.SetInt(value.GetInt());
        break;
    case kDouble:
        m_payload.SetReal(value.GetDouble());
        break;
    case kString:
    case kBase64:
        m_payload.SetString(value.GetString());
        break;
    case kDateTime:
        m_payload.SetDateTime(*value.GetDateTime());
        break;
    default:
        HTHROW(HServerException, kBadKind);
    }
    // The kind changes last, so a throw above leaves the old kind in place.
    m_kind = kind;
    return 1;
}

int HXmlRpcValue::SetFromText(int32_t kind, const char* text)
{
    if (IsContainer())
        return 0;
    // Null reads like an empty text: a boolean becomes 0, while int and double throw 11052 for
    // want of digits.
    if (!text)
        text = "";
    switch (kind) {
    case kDateTime: {
        time_t stamp = 0;
        HDateTime local;
        // If either conversion fails the payload stays, yet the kind still becomes dateTime and
        // the answer is 1.
        if (Iso8601ToTimeT(text, stamp) && local.SetTimeT(static_cast<int32_t>(stamp)))
            m_payload.SetDateTime(local);
        break;
    }
    case kInt:
        m_payload.SetInt(ReadInteger(text));
        break;
    case kDouble: {
        char* end = nullptr;
        const double number = std::strtod(text, &end);
        if (end == text)
            HTHROW(HServerException, kBadNumber);
        m_payload.SetReal(number);
        break;
    }
    case kString: {
        // Entities are resolved first, so Parse sees "<" and not "&lt;". SetValue stores a string
        // without this parse.
        HBasicString<> unescaped(text);
        XmlUnescape(unescaped);
        m_payload.Parse(unescaped.GetText(), unescaped.GetLength());
        break;
    }
    case kBoolean:
        // Tested in order: "" and "false" give 0, "true" gives 1, and the rest must start with a
        // number, so "7" stores 7 and "yes" throws.
        m_payload.SetInt(!*text || StrICmp(text, "false") == 0 ? 0 : StrICmp(text, "true") == 0 ? 1 : ReadInteger(text));
        break;
    case kBase64: {
        // Writers break base64 into lines; only the alphabet is decoded.
        HBasicString<> decoded(text);
        for (const char* blank : {"\r", "\n", "\t", " "})
            decoded.Remove(blank);
        Base64DecodeString(decoded);
        m_payload.SetString(decoded);
        break;
    }
    default:
        HTHROW(HServerException, kBadKind);
    }
    m_kind = kind;
    return 1;
}

void HXmlRpcValue::SetKind(int32_t kind)
{
    if (kind < kInt || kind > kStruct || kind == kDate)
        HTHROW(HServerException, kBadKind);
    // A double cannot become an int this way; repeating the current kind is allowed and changes
    // nothing.
    if (m_kind != kNone && m_kind != kString && m_kind != kind)
        HTHROW(HServerException, kBadNumber);
    // Text read before the container was recognised is dropped here; a change to a scalar kind
    // keeps the payload.
    if (m_kind != kind && (kind == kArray || kind == kStruct))
        m_payload.Clear();
    m_kind = kind;
}

const HValue& HXmlRpcValue::GetScalar() const
{
    return m_kind == kNone || IsContainer() ? HValue::GetNullValue() : m_payload;
}

bool HXmlRpcValue::ScalarText(HValue& out) const
{
    HBasicString<> text;
    switch (m_kind) {
    case kBoolean:
        // A value given its kind by SetKind alone may have an empty payload, which counts as 0; a
        // stored 7 comes out as 1.
        out.SetInt(!m_payload.IsEmpty() && m_payload.GetInt() != 0 ? 1 : 0);
        return true;
    case kString:
        text = m_payload.GetString();
        XmlEscape(text);
        break;
    case kDateTime:
        FormatIso8601(m_payload, text);
        break;
    case kBase64:
        // The payload holds the decoded bytes, so the encoding is done on the local text.
        text = m_payload.GetString();
        Base64EncodeString(text);
        break;
    case kInt:
    case kDouble:
    case kDate:
        out = m_payload;
        return true;
    default:
        return false;
    }
    out.SetString(text);
    return true;
}

// --- Containers

bool HXmlRpcValue::BecomeContainer(int32_t kind)
{
    // Only kind none is converted. A string is refused here, unlike in SetKind.
    if (m_kind == kNone)
        m_kind = kind;
    return m_kind == kind;
}

int HXmlRpcValue::AddArrayItem(HXmlRpcValue* item)
{
    // The null test comes first, so a refused null item does not turn a value of kind none into an
    // array.
    if (!item || !BecomeContainer(kArray))
        return 0;
    m_items.emplace_back(item);
    return 1;
}

int HXmlRpcValue::SetMember(const char* name, HXmlRpcValue* member)
{
    if (!member || !BecomeContainer(kStruct))
        return 0;
    if (!m_members)
        m_members = std::make_unique<HHashMapStringToPtr>();
    // The reference points into the map, so the assignment below stores the member. Setting the
    // same pointer again under its name must not delete it, hence the comparison.
    void*& slot = (*m_members)[name ? name : ""];
    if (slot != member)
        delete static_cast<HXmlRpcValue*>(slot);
    slot = member;
    return 1;
}

int32_t HXmlRpcValue::GetCount()
{
    if (m_kind == kArray)
        return static_cast<int32_t>(m_items.size());
    return m_kind == kStruct && m_members ? m_members->GetCount() : 0;
}

HXmlRpcValue* HXmlRpcValue::MemberAt(int32_t index) const
{
    if (!m_members || index < 0)
        return nullptr;
    auto* node = m_members->GetStartPosition();
    // Follows one link per place, so index 2 takes two steps and a place past the end gives null.
    // Reading all members by index takes quadratic time; the iterator does not.
    for (; node && index > 0; --index)
        node = node->pNext;
    return node ? static_cast<HXmlRpcValue*>(node->value) : nullptr;
}

HXmlRpcValue* HXmlRpcValue::GetItem(int32_t index)
{
    if (m_kind == kStruct)
        return MemberAt(index);
    // Scalars and values of kind none have no items, so every index throws for them.
    if (m_kind != kArray || index < 0 || index >= static_cast<int32_t>(m_items.size()))
        HTHROW(HInvalidArgumentException);
    return m_items[index].get();
}

HXmlRpcValue* HXmlRpcValue::GetMember(const char* name) const
{
    void* member = nullptr;
    return m_kind == kStruct && m_members && m_members->Lookup(name ? name : "", member)
               ? static_cast<HXmlRpcValue*>(member)
               : nullptr;
}

const HValue& HXmlRpcValue::GetItemValue(int32_t index)
{
    const HXmlRpcValue* item = GetItem(index);
    return item ? item->GetScalar() : HValue::GetNullValue();
}

const HValue& HXmlRpcValue::GetMemberValue(const char* name) const
{
    const HXmlRpcValue* member = GetMember(name);
    return member ? member->GetScalar() : HValue::GetNullValue();
}

HIterator* HXmlRpcValue::GetIterator()
{
    // An empty container throws 501 instead of starting a walk with no steps, so test the count
    // first.
    if (m_kind == kArray && !m_items.empty())
        m_itemPosition = 0;
    else if (m_kind == kStruct && m_members && m_members->GetCount() > 0)
        m_memberPosition = m_members->GetStartPosition();
    else
        HTHROW(HServerException, kNotIterable);
    return this;
}

int HXmlRpcValue::HasNext()
{
    // The size is read again on each call, so items appended during a walk are reached too.
    if (m_kind == kArray)
        return m_itemPosition >= 0 && m_itemPosition < static_cast<int32_t>(m_items.size());
    return m_kind == kStruct && m_memberPosition != nullptr;
}

HObject* HXmlRpcValue::GetNext()
{
    HXmlRpcValue* next = nullptr;
    if (HasNext() && m_kind == kArray) {
        next = m_items[m_itemPosition++].get();
    } else if (HasNext()) {
        // The position moves on before the member is handed out, so the next call starts at its
        // successor.
        next = static_cast<HXmlRpcValue*>(m_memberPosition->value);
        m_memberPosition = m_memberPosition->pNext;
    }
    if (!next)
        HTHROW(HServerException, kBadNumber);
    return next;
}

// --- Script surface

const HValue* HXmlRpcValue::GetProperty(const char* name)
{
    // The fixed names come first and hide struct members called the same; such a member is still
    // reached through Call. Answers placed in m_result last only until the next call that writes
    // it.
    if (StrICmp(name, "Type") == 0) {
        const char* type = kTypeNames[m_kind];
        return type ? &m_result.SetString(type) : &HValue::GetNullValue();
    }
    if (StrICmp(name, "ScalarValue") == 0)
        return ScalarText(m_result) ? &m_result : &HValue::GetNullValue();
    if (StrICmp(name, "Name") == 0)
        return &m_result.SetString(m_name);
    // Counts children, not text, so a filled string answers 1 as well.
    if (StrICmp(name, "IsEmpty") == 0)
        return &m_result.SetInt(GetCount() < 1 ? 1 : 0);
    return &GetMemberValue(name);
}

const HValue* HXmlRpcValue::Call(const char* method, HArgs& args)
{
    const bool getValue = StrICmp(method, "GetValue") == 0;
    if (getValue || StrICmp(method, "HasValue") == 0) {
        if (args.GetCount() < 1)
            return &HValue::GetNullValue();
        const HValue& key = *args.GetAt(0);
        const HXmlRpcValue* member = GetMember(key.GetString());
        if (!getValue)
            return member ? &GetTrueValue() : &HValue::GetNullValue();
        // The key is tried as a name first, then an integer key as a place: 2 finds a member named
        // "2" before the third member. For an array an index outside the list throws from GetItem.
        if (!member && key.GetTag() == HValue::kInteger && IsContainer())
            member = GetItem(key.GetInt());
        return member ? &member->GetScalar() : &HValue::GetNullValue();
    }
    HXmlRpcValue* member = GetMember(method);
    return member ? &m_result.SetObject(member) : &HValue::GetNullValue();
}
