// Search conditions on text, number and check-box list values (see
// DBSearchCondition.h).
#include "QVObject/db/DBSearchCondition.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <utility>

#include "QVObject/db/DBValueGetter.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "TXTools/KanaFold.h"
#include "TXTools/NoCaseText.h"
#include "TXTools/StringTable.h"
#include "TXTools/ZeroTerminatedText.h"

namespace {

// The creator's accepted codes, as a bit mask.
constexpr uint32_t Codes(std::initializer_list<int32_t> codes)
{
    uint32_t mask = 0;
    for (int32_t code : codes)
        mask |= 1u << code;
    return mask;
}

constexpr uint32_t kTextCodes = Codes({0, 1, 2, 3, 4, 5, 6, 7});
constexpr uint32_t kNumberCodes = Codes({0, 1, 6, 7, 10, 11, 12, 13});
constexpr uint32_t kListCodes = Codes({6, 7, 16, 17, 18});

bool Accepts(uint32_t codes, int32_t code)
{
    return code >= 0 && code < 32 && (codes & (1u << code)) != 0;
}

template <class Condition, class... Arguments>
HDBSearchCondition* MakeIfAccepted(uint32_t codes, int32_t code, Arguments&&... arguments)
{
    if (!Accepts(codes, code))
        return nullptr;
    try {
        return new Condition(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
}

HBasicString<> Folded(const char* text, bool normalize)
{
    HBasicString<> folded(text ? text : "");
    if (normalize)
        NormalizeKana(folded);
    return folded;
}

bool HoldsItem(const HStringArray& items, const HBasicString<>& item)
{
    for (int32_t i = 0; i < items.GetSize(); ++i) {
        if (items.GetAt(i).Compare(item) == 0)
            return true;
    }
    return false;
}

// Every item of one side is an item of the other.
bool HoldsAllOf(const HStringArray& items, const HStringArray& wanted)
{
    for (int32_t i = 0; i < wanted.GetSize(); ++i) {
        if (!HoldsItem(items, wanted.GetAt(i)))
            return false;
    }
    return true;
}

} // namespace

int32_t GetSearchOperatorCode(const char* name)
{
    static const StringTableEntry kCodes[] = {
        {"CO", 0, 0},  {"NC", 1, 0},  {"ST", 2, 0},  {"NS", 3, 0},  {"FI", 4, 0},  {"NF", 5, 0},  {"EQ", 6, 0},
        {"NE", 7, 0},  {"AE", 8, 0},  {"BE", 9, 0},  {"GR", 10, 0}, {"GE", 11, 0}, {"LT", 12, 0}, {"LE", 13, 0},
        {"ON", 14, 0}, {"NO", 15, 0}, {"IN", 16, 0}, {"NI", 17, 0}, {"CA", 18, 0},
    };
    return name ? LookupStringTable(kCodes, name, kSearchContains, static_cast<int>(std::size(kCodes)))
                : kSearchContains;
}

int HDBValueSearchCondition::Match(HObject* record)
{
    using Test = bool (HDBValueSearchCondition::*)(HObject*);
    static const Test kTests[] = {
        &HDBValueSearchCondition::Contains,     &HDBValueSearchCondition::NotContains,
        &HDBValueSearchCondition::StartsWith,   &HDBValueSearchCondition::NotStartsWith,
        &HDBValueSearchCondition::EndsWith,     &HDBValueSearchCondition::NotEndsWith,
        &HDBValueSearchCondition::Equals,       &HDBValueSearchCondition::NotEquals,
        &HDBValueSearchCondition::OnOrAfter,    &HDBValueSearchCondition::OnOrBefore,
        &HDBValueSearchCondition::Greater,      &HDBValueSearchCondition::GreaterOrEqual,
        &HDBValueSearchCondition::Less,         &HDBValueSearchCondition::LessOrEqual,
        &HDBValueSearchCondition::IsOn,         &HDBValueSearchCondition::IsOff,
    };
    if (m_code < 0 || m_code >= static_cast<int32_t>(std::size(kTests)))
        return 0;
    return (this->*kTests[m_code])(record) ? 1 : 0;
}

const HValue& HDBValueSearchCondition::ValueOf(HObject* record)
{
    return m_getter ? m_getter->GetValue(record) : HValue::GetNullValue();
}

HDBStringSearchCondition::HDBStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                   bool normalize)
    : HDBValueSearchCondition(code, getter), m_text(Folded(text, normalize)), m_normalize(normalize)
{
}

HBasicString<> HDBStringSearchCondition::ValueText(HObject* record)
{
    return Folded(ValueOf(record).GetString(), m_normalize);
}

bool HDBStringSearchCondition::ContainsIn(const HBasicString<>& value) const
{
    if (value.IsEmpty())
        return m_text.IsEmpty();
    return FindTextNoCase(value.GetText(), m_text.GetText(), -1, -1) >= 0;
}

bool HDBStringSearchCondition::EqualsIn(const HBasicString<>& value) const
{
    if (value.IsEmpty())
        return m_text.IsEmpty();
    return value.CompareNoCase(m_text.GetText()) == 0;
}

bool HDBStringSearchCondition::Contains(HObject* record)
{
    return ContainsIn(ValueText(record));
}

bool HDBStringSearchCondition::StartsWith(HObject* record)
{
    return StartsWithNoCase(ValueText(record).GetText(), m_text.GetText(), true);
}

bool HDBStringSearchCondition::EndsWith(HObject* record)
{
    return EndsWithNoCase(ValueText(record).GetText(), m_text.GetText(), true);
}

bool HDBStringSearchCondition::Equals(HObject* record)
{
    return EqualsIn(ValueText(record));
}

HValue HDBNumberSearchCondition::NormalizedValue(HObject* record)
{
    HValue value = ValueOf(record);
    if (m_normalize)
        value.NormalizeNumber();
    return value;
}

bool HDBNumberSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    if (value.IsEmpty())
        return false;
    number = value.GetDouble();
    return true;
}

template <class Compare>
bool HDBNumberSearchCondition::CompareWith(HObject* record, Compare compare)
{
    double number = 0;
    return NumberOf(record, number) && compare(number, m_number);
}

bool HDBNumberSearchCondition::Equals(HObject* record)
{
    return CompareWith(record, std::equal_to<double>());
}

bool HDBNumberSearchCondition::Greater(HObject* record)
{
    return CompareWith(record, std::greater<double>());
}

bool HDBNumberSearchCondition::GreaterOrEqual(HObject* record)
{
    return CompareWith(record, std::greater_equal<double>());
}

bool HDBNumberSearchCondition::Less(HObject* record)
{
    return CompareWith(record, std::less<double>());
}

bool HDBNumberSearchCondition::LessOrEqual(HObject* record)
{
    return CompareWith(record, std::less_equal<double>());
}

bool HDBCountButtonSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    number = value.IsEmpty() ? 0 : value.GetDouble();
    return true;
}

HDBCheckBoxListSearchCondition::HDBCheckBoxListSearchCondition(const char* text, int32_t code,
                                                               HDBValueGetter* getter, bool normalize)
    : HDBValueSearchCondition(code, getter), m_normalize(normalize)
{
    m_items.Split(Folded(text, normalize).GetText(), ',');
}

void HDBCheckBoxListSearchCondition::ValueItems(HObject* record, HStringArray& items)
{
    items.Split(Folded(ValueOf(record).GetString(), m_normalize).GetText(), ',');
}

int HDBCheckBoxListSearchCondition::Match(HObject* record)
{
    switch (GetCode()) {
    case kSearchHoldsAny:
        return Contains(record) ? 1 : 0;
    case kSearchHoldsNone:
        return NotContains(record) ? 1 : 0;
    case kSearchHoldsAll:
        return MatchAll(record) ? 1 : 0;
    default:
        return HDBValueSearchCondition::Match(record);
    }
}

bool HDBCheckBoxListSearchCondition::MatchAny(HObject* record)
{
    if (m_items.GetSize() == 0)
        return Equals(record);
    HStringArray values;
    ValueItems(record, values);
    for (int32_t i = 0; i < m_items.GetSize(); ++i) {
        if (HoldsItem(values, m_items.GetAt(i)))
            return true;
    }
    return false;
}

bool HDBCheckBoxListSearchCondition::MatchAll(HObject* record)
{
    if (m_items.GetSize() == 0)
        return Equals(record);
    HStringArray values;
    ValueItems(record, values);
    return HoldsAllOf(values, m_items);
}

bool HDBCheckBoxListSearchCondition::Equals(HObject* record)
{
    // Compared as sets both ways: counting repeated items while testing
    // membership without them would let "a,a" equal "a,b".
    HStringArray values;
    ValueItems(record, values);
    return HoldsAllOf(values, m_items) && HoldsAllOf(m_items, values);
}

HDBSearchCondition* CreateStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                bool normalize)
{
    return MakeIfAccepted<HDBStringSearchCondition>(kTextCodes, code, text, code, getter, normalize);
}

HDBSearchCondition* CreateNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                bool normalize)
{
    return MakeIfAccepted<HDBNumberSearchCondition>(kNumberCodes, code, number, code, getter, normalize);
}

HDBSearchCondition* CreateCountButtonSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                     bool normalize)
{
    return MakeIfAccepted<HDBCountButtonSearchCondition>(kNumberCodes, code, number, code, getter, normalize);
}

HDBSearchCondition* CreateCheckBoxListSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                      bool normalize)
{
    return MakeIfAccepted<HDBCheckBoxListSearchCondition>(kListCodes, code, text, code, getter, normalize);
}
