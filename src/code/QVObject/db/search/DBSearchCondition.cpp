// Search conditions on text, number and check-box list values (see
// DBSearchCondition.h).
#include "QVObject/db/search/DBSearchCondition.h"

#include <iterator>

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/KanaFold.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/StringTable.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// The codes each kind accepts, one bit per code. A Create function answers null for a code outside
// its mask, so a code added here also needs a test in the class that kind builds.
constexpr uint32_t kTextCodes = SearchCodeMask({0, 1, 2, 3, 4, 5, 6, 7});
// Bits 6, 7, 16, 17 and 18 make 0x700C0; the three high codes are handled by the list condition's
// own Match.
constexpr uint32_t kListCodes = SearchCodeMask({6, 7, 16, 17, 18});
constexpr uint32_t kBooleanCodes = SearchCodeMask({14, 15});
constexpr uint32_t kEmptyCodes = SearchCodeMask({6, 7});

// Past leading ASCII white space (bytes 9 to 13 and 32).
const char* SkipWhiteSpace(const char* text)
{
    // The closing zero byte is not in either range, so the loop stops at the end of an all-blank
    // text.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// Compares exactly, so "A" and "a" are different items here, unlike in the text conditions.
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
    // An empty wanted list is held by every list, which is why MatchAll treats that case before it
    // calls this.
    for (int32_t i = 0; i < wanted.GetSize(); ++i) {
        if (!HoldsItem(items, wanted.GetAt(i)))
            return false;
    }
    return true;
}

} // namespace

// Both sides of a comparison must pass through here with the same normalize flag; a folded text
// would otherwise be held against an unfolded value.
HBasicString<> FoldedSearchText(const char* text, bool normalize)
{
    HBasicString<> folded(text ? text : "");
    if (normalize)
        NormalizeKana(folded);
    return folded;
}

void ThrowSearchConditionNotMade()
{
    HTHROW(HToolsException, 2);
}

int32_t GetSearchOperatorCode(const char* name)
{
    // The numbers must agree with HDBSearchOperator and with the order of the test table in Match.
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
    // Indexed by the operator code, so the entries must stay in the order of HDBSearchOperator.
    // The calls through these member pointers are virtual: code 6 reaches the Equals of the
    // derived condition.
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
    // The table has 16 entries, so codes 16 to 18 answer 0 here; the check-box list condition
    // catches them before it calls this.
    if (m_code < 0 || m_code >= static_cast<int32_t>(std::size(kTests)))
        return 0;
    return (this->*kTests[m_code])(record) ? 1 : 0;
}

const HValue& HDBValueSearchCondition::ValueOf(HObject* record)
{
    // A condition without a getter tests the null value instead of failing.
    return m_getter ? m_getter->GetValue(record) : HValue::GetNullValue();
}

// The comparison text is folded once here, while the value of each record is folded at every test.
HDBStringSearchCondition::HDBStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                   bool normalize)
    : HDBValueSearchCondition(code, getter), m_text(FoldedSearchText(text, normalize)), m_normalize(normalize)
{
}

HBasicString<> HDBStringSearchCondition::ValueText(HObject* record)
{
    return FoldedSearchText(ValueOf(record).GetString(), m_normalize);
}

bool HDBStringSearchCondition::ContainsIn(const HBasicString<>& value) const
{
    // An empty value is settled without a search: it contains the empty text and nothing else.
    if (value.IsEmpty())
        return m_text.IsEmpty();
    return FindTextNoCase(value.GetText(), m_text.GetText(), -1, -1) >= 0;
}

bool HDBStringSearchCondition::EqualsIn(const HBasicString<>& value) const
{
    // An empty value equals the empty text alone.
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

// False both for a field without "Alias" and for an empty link text. Equals has to tell these two
// apart and therefore asks HasAlias itself.
bool HDBURLSearchCondition::AliasOf(HObject* record, HBasicString<>& alias)
{
    if (!m_url || !m_url->HasAlias())
        return false;
    alias = FoldedSearchText(m_url->GetAlias(record), m_normalize);
    return !alias.IsEmpty();
}

bool HDBURLSearchCondition::AliasStartsWith(const HBasicString<>& alias) const
{
    // Blanks before the link text are skipped, so " News" starts with "ne". The comparison text is
    // taken as it is, and the end test skips nothing.
    return StartsWithNoCase(SkipWhiteSpace(alias.GetText()), m_text.GetText(), true);
}

bool HDBURLSearchCondition::AliasEndsWith(const HBasicString<>& alias) const
{
    return EndsWithNoCase(alias.GetText(), m_text.GetText(), true);
}

bool HDBURLSearchCondition::Contains(HObject* record)
{
    // Tested before the inherited search, which would let an empty text match an empty URL.
    if (m_text.IsEmpty())
        return false;
    HBasicString<> alias;
    // The link text is read only when the URL itself does not match.
    return HDBStringSearchCondition::Contains(record) || (AliasOf(record, alias) && ContainsIn(alias));
}

bool HDBURLSearchCondition::StartsWith(HObject* record)
{
    if (m_text.IsEmpty())
        return false;
    HBasicString<> alias;
    return HDBStringSearchCondition::StartsWith(record) || (AliasOf(record, alias) && AliasStartsWith(alias));
}

bool HDBURLSearchCondition::EndsWith(HObject* record)
{
    if (m_text.IsEmpty())
        return false;
    HBasicString<> alias;
    return HDBStringSearchCondition::EndsWith(record) || (AliasOf(record, alias) && AliasEndsWith(alias));
}

bool HDBURLSearchCondition::Equals(HObject* record)
{
    // No early answer for an empty text as in the other tests: "EQ" with an empty text looks for
    // records whose URL or link text is empty.
    if (HDBStringSearchCondition::Equals(record))
        return true;
    // Without this test a field that has no "Alias" would reach the last line, where an empty
    // comparison text would equal every URL.
    if (!m_url || !m_url->HasAlias())
        return false;
    HBasicString<> alias;
    // AliasOf is false here only for an empty link text, which equals the empty comparison text. A
    // record with a URL but no link text thus matches "EQ" with an empty text.
    return AliasOf(record, alias) ? EqualsIn(alias) : m_text.IsEmpty();
}

// A negative test is the negation of its positive one, both shown texts
// considered, so a record never matches a test and its negation at once; an
// empty comparison text still matches none of them.
bool HDBURLSearchCondition::NotContains(HObject* record)
{
    return !m_text.IsEmpty() && !Contains(record);
}

bool HDBURLSearchCondition::NotStartsWith(HObject* record)
{
    return !m_text.IsEmpty() && !StartsWith(record);
}

bool HDBURLSearchCondition::NotEndsWith(HObject* record)
{
    return !m_text.IsEmpty() && !EndsWith(record);
}

bool HDBURLSearchCondition::NotEquals(HObject* record)
{
    // Needs no test for an empty text, since Equals gives that case a real answer: "NE" with an
    // empty text finds records whose URL, and link text where the field has "Alias", are both
    // filled.
    return !Equals(record);
}

bool HDBBooleanSearchCondition::IsOn(HObject* record)
{
    // Any number other than zero counts as on, so 2 and -1 do as well as 1.
    return ValueOf(record).GetInt() != 0;
}

bool HDBEmptySearchCondition::Equals(HObject* record)
{
    // There is no comparison text; "EQ" asks whether the value is empty and "NE" whether it is
    // filled.
    return ValueOf(record).IsEmpty();
}

HDBCheckBoxListSearchCondition::HDBCheckBoxListSearchCondition(const char* text, int32_t code,
                                                               HDBValueGetter* getter, bool normalize)
    : HDBValueSearchCondition(code, getter), m_normalize(normalize)
{
    // Folded before it is cut, in the same order as ValueItems does it, so that the items of both
    // sides are formed alike.
    m_items.Split(FoldedSearchText(text, normalize).GetText(), ',');
}

void HDBCheckBoxListSearchCondition::ValueItems(HObject* record, HStringArray& items)
{
    items.Split(FoldedSearchText(ValueOf(record).GetString(), m_normalize).GetText(), ',');
}

int HDBCheckBoxListSearchCondition::Match(HObject* record)
{
    // The codes 16 to 18 lie beyond the table of the inherited Match and are sent to their tests
    // here; "EQ" and "NE" go through that table.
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
    // With no items asked for, Equals passes just the values that hold no items either. "NI"
    // negates this and finds the values with at least one item.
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
    // Without this an empty list of wanted items would match every record, as HoldsAllOf is true
    // for it.
    if (m_items.GetSize() == 0)
        return Equals(record);
    HStringArray values;
    ValueItems(record, values);
    // Further items in the value do no harm: "a,b,c" passes for "a,c", and "a,b" fails for the
    // missing "c".
    return HoldsAllOf(values, m_items);
}

bool HDBCheckBoxListSearchCondition::Equals(HObject* record)
{
    // Compared as sets both ways: counting repeated items while testing
    // membership without them would let "a,a" equal "a,b".
    HStringArray values;
    ValueItems(record, values);
    // For the value "a,b,a" and the items "b,a" both directions hold. For "a,a" and "a,b" the
    // first fails, as "b" is not among the values.
    return HoldsAllOf(values, m_items) && HoldsAllOf(m_items, values);
}

HDBSearchCondition* CreateStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                bool normalize)
{
    // The code is passed twice, first to be tested against the mask and then for the constructor.
    // A code such as 14 ("ON") gives null.
    return MakeSearchConditionIfAccepted<HDBStringSearchCondition>(kTextCodes, code, text, code, getter, normalize);
}

HDBSearchCondition* CreateApplicationSearchCondition(const char* text, int32_t code,
                                                     HDBApplicationValueGetter* getter, bool normalize)
{
    return MakeSearchConditionIfAccepted<HDBApplicationSearchCondition>(kTextCodes, code, text, code, getter,
                                                                        normalize);
}

HDBSearchCondition* CreateURLSearchCondition(const char* text, int32_t code, HDBURLValueGetter* getter,
                                             bool normalize)
{
    // The getter must be the URL kind, since the condition keeps it a second time to read the link
    // text beside the URL.
    return MakeSearchConditionIfAccepted<HDBURLSearchCondition>(kTextCodes, code, text, code, getter, normalize);
}

HDBSearchCondition* CreateBooleanSearchCondition(int32_t code, HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBBooleanSearchCondition>(kBooleanCodes, code, code, getter);
}

HDBSearchCondition* CreateEmptySearchCondition(int32_t code, HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBEmptySearchCondition>(kEmptyCodes, code, code, getter);
}

HDBSearchCondition* CreateCheckBoxListSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                      bool normalize)
{
    // "CO" is not accepted here, so an unknown operator name, which GetSearchOperatorCode turns
    // into 0, yields null for a check-box list, whereas a text field would search with "CO".
    return MakeSearchConditionIfAccepted<HDBCheckBoxListSearchCondition>(kListCodes, code, text, code, getter, normalize);
}
