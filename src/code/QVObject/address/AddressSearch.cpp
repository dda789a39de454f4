// Whether a card is a search hit (the HSearch part of HAddressCollection)
// and the fields a condition may judge (see AddressSearch.h). Words look at
// the card, then at its company or its persons, through the search texts the
// cards keep where they have them; conditions judge one field each, in the
// cross-card mode a field of the other side when the name says so.
#include "QVObject/address/AddressSearch.h"

#include <cstring>
#include <string>

#include "QVObject/address/AddressFields.h"
#include "QVObject/address/HAddressCollection.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"

namespace {

// A condition on a company card can judge only the names listed here, so a new field stays closed
// to conditions until it is added. The closing nullptr must stay last, because the loops over
// these tables stop on it and know no length.
const char* const kCompanyFields[] = {"Name",     "Yomi",      "Sign",      "Section",   "Zip",   "Address",
                                      "Tel",      "Fax",       "URL",       "RoutePath", "RouteTime",
                                      "RouteFare", "CTime",    "MTime",     "Creator",   "Modifier", nullptr};
// Both the split name parts and "Name" and "Yomi" are open to conditions, while PersonMatches
// tests words against the joined parts instead.
const char* const kPersonFields[] = {"LastName", "FirstName", "LastYomi", "FirstYomi", "Name",    "Yomi",
                                     "Post",     "Tel",       "Mail",     "Memo",      "CTime",   "MTime",
                                     "Creator",  "Modifier",  nullptr};
// The fields a word looks at besides the names, each unless switched off.
const char* const kCompanyWordFields[] = {"Section", "Zip", "Address", "Tel", "Fax", "URL", nullptr};
// The name fields are left out because PersonMatches tests them itself, joined. These fields can
// be switched off one by one, the names cannot.
const char* const kPersonWordFields[] = {"Post", "Tel", "Mail", "Memo", nullptr};

// May be null. FieldsContain and MatchOwnCondition then report no match instead of judging a card
// without its settings.
HObject* AddressRoot()
{
    return GetGeneralSystem()->GetObject("Address");
}

// Null when the root or the kind's object is missing. The callers hand that null on: IsFieldOff
// reads it as nothing switched off, and the custom fields are then treated as absent.
HObject* KindSettings(bool company)
{
    HObject* root = AddressRoot();
    return root ? root->GetObject(company ? "Company" : "Person") : nullptr;
}

// A field counts as on unless the settings hold an object of its name with a "Disable" that is not
// empty, so a field that was never configured is searched.
bool IsFieldOff(HObject* settings, const char* field)
{
    HObject* object = settings ? settings->GetObject(field) : nullptr;
    return object && !object->GetProperty("Disable")->IsEmpty();
}

// Wraps the text in a value so that joined names and kept search texts are compared by the same
// rule as card properties in PropertyContains.
bool TextContains(const std::string& text, const char* word)
{
    return ValueContainsText(HValue().SetString(text.c_str()), word);
}

bool PropertyContains(HObject* card, const char* name, const char* word)
{
    return ValueContainsText(*card->GetProperty(name), word);
}

// A word occurs in a field of the list that is not switched off, or in a
// custom field of the kind that is no file field.
bool FieldsContain(HObject* card, bool company, const char* word)
{
    if (!AddressRoot())
        return false;
    // With null settings the built-in fields are still tested; only the custom fields below drop
    // out.
    HObject* settings = KindSettings(company);
    for (const char* const* field = company ? kCompanyWordFields : kPersonWordFields; *field; ++field) {
        if (!IsFieldOff(settings, *field) && PropertyContains(card, *field, word))
            return true;
    }
    auto* record = InterfaceOf<HRecord>(card);
    auto* items = InterfaceOf<HCollection>(settings ? settings->GetObject("Items") : nullptr);
    if (!record || !items)
        return false;
    // The configured items drive the loop, not the values on the card, so a value whose field is
    // no longer in "Items" cannot produce a hit.
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* item = it->GetNext();
        if (!IsAddressFileItem(item) && ValueContainsText(*record->GetValue(item->GetID()), word))
            return true;
    }
    return false;
}

// A name equal to the prefix passes too. "Person" alone then leaves an empty rest with item id 0,
// which IsSearchableAddressField refuses later.
bool HasPrefix(const char* name, const char* prefix, size_t length)
{
    return name && std::strlen(name) >= length && StrNICmp(name, prefix, static_cast<int>(length)) == 0;
}

// The rest of a cross-card field name as a custom field id: decimal digits
// only, within 32 bits; else 0.
uint32_t ItemIDOf(const char* text)
{
    if (!*text)
        return 0;
    uint64_t id = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        // The limit is tested after each digit, so the 64-bit sum never gets far above 32 bits and
        // cannot wrap, however long the text is. "12" gives 1, then 12; "4294967296" passes the
        // limit on its last digit and gives 0.
        id = id * 10 + static_cast<uint64_t>(*c - '0');
        if (id > UINT32_MAX)
            return 0;
    }
    return static_cast<uint32_t>(id);
}

// Turns a cross-card condition into one for the other card by cutting the prefix. "PersonTel"
// becomes name "Tel" with item id 0; "Person12" becomes item id 12, and MatchOwnCondition then
// ignores the name "12". The name must already have passed HasPrefix with the same length, or the
// pointer would run past its end.
HSearchCondition OtherSide(const HSearchCondition& condition, size_t prefixLength)
{
    HSearchCondition copy;
    const char* rest = condition.name.GetText() + prefixLength;
    copy.name.Assign(rest, -1);
    copy.itemID = ItemIDOf(rest);
    copy.op = condition.op;
    copy.value = condition.value;
    return copy;
}

}  // namespace

bool IsSearchableAddressField(bool company, const char* name)
{
    if (IsEmptyText(name))
        return false;
    for (const char* const* field = company ? kCompanyFields : kPersonFields; *field; ++field) {
        if (StrICmp(name, *field) == 0)
            return true;
    }
    return false;
}

// Id 0 is refused before the lookup because it stands for "no custom field" in a condition.
bool IsSearchableAddressItem(HObject* settings, uint32_t itemID)
{
    auto* items = InterfaceOf<HCollection>(settings ? settings->GetObject("Items") : nullptr);
    return items && itemID != 0 && items->ContainsID(itemID) != 0;
}

// Replaces the conditions of any earlier query. With a null query the list stays empty and
// MatchesSearch uses the word search of HSearch instead.
void HAddressCollection::TakeConditions(HObject* query)
{
    m_conditions.DeleteAll();
    m_query = query;
    if (!query)
        return;
    // "OR" at 0 means that every condition must hold; any other value means that one is enough.
    m_searchAnd = query->GetProperty("OR")->GetInt() == 0 ? 1 : 0;
    auto* list = InterfaceOf<HCollection>(query->GetObject("Conditions"));
    if (!list)
        return;
    for (HIterator* it = list->GetIterator(); it->HasNext();) {
        HObject* object = it->GetNext();
        const int32_t op = object->GetProperty("Expr")->GetInt();
        // A condition without an operator is dropped here, so it neither fails an AND search nor
        // counts as a hit in an OR search.
        if (op == 0)
            continue;
        HSearchCondition* condition = m_conditions.AddNew();
        const HValue* field = object->GetProperty("IID");
        // An integer is a custom field of the listed card itself. It carries no name, so the
        // prefix tests in MatchCondition pass it by; a custom field of the other card has to come
        // as text, such as "Person12".
        if (field->GetTag() == HValue::kInteger)
            condition->itemID = field->GetDWord();
        else
            condition->name.Assign(field->GetString(), -1);
        condition->op = op;
        condition->value = *object->GetProperty("Text");
    }
}

// AcceptCard comes first, so a card the viewer is not shown is no hit, whatever its fields hold.
int HAddressCollection::HitTest(HObject* object)
{
    return AcceptCard(object) && MatchesSearch(object);
}

bool HAddressCollection::MatchesSearch(HObject* object)
{
    if (!m_query)
        return HSearch::HitTest(object);
    for (HItems<HSearchCondition>::Position position = m_conditions.GetHeadPosition(); position;
         position = position->pNext) {
        const bool matched = MatchCondition(object, *HItems<HSearchCondition>::ItemAt(position));
        // The first result that differs from the mode settles the search: a false one under AND, a
        // true one under OR. With AND and the results true, false, the second ends the loop with
        // false, and later conditions are not judged.
        if (matched != (m_searchAnd != 0))
            return matched;
    }
    // Reached when no condition settled it: all were true under AND, or all false under OR. An
    // empty list therefore accepts every card under AND and none under OR.
    return m_searchAnd != 0;
}

// The parts are joined without a space, so a word may run across both: "Ab" and "Cd" are searched
// as "AbCd", and "bC" is found.
bool HAddressCollection::PersonMatches(HObject* person, const char* word)
{
    return TextContains(PropertyText(person, "LastName") + PropertyText(person, "FirstName"), word) ||
           TextContains(PropertyText(person, "LastYomi") + PropertyText(person, "FirstYomi"), word) ||
           FieldsContain(person, false, word);
}

// The sign has to equal the whole word, ASCII case ignored: sign "ABC" is hit by "abc" but not by
// "AB". The other fields are hit by a part of their text.
bool HAddressCollection::CompanyMatches(HObject* company, const char* word)
{
    const std::string sign = PropertyText(company, "Sign");
    if (!sign.empty() && !IsEmptyText(word) && StrICmp(sign.c_str(), word) == 0)
        return true;
    return PropertyContains(company, "Name", word) || PropertyContains(company, "Yomi", word) ||
           FieldsContain(company, true, word);
}

// One of the company's persons the viewer is shown matches the word, or
// the condition when one is given.
bool HAddressCollection::AnyPersonMatches(HObject* company, const char* word, const HSearchCondition* condition)
{
    auto* target = InterfaceOf<HTarget>(company);
    auto* persons = InterfaceOf<HCollection>(target ? target->GetRelation("Persons") : nullptr);
    if (!persons)
        return false;
    for (HIterator* it = persons->GetIterator(); it->HasNext();) {
        HObject* person = it->GetNext();
        // Each person is tested on its own, because the company's list may hold persons hidden
        // from the viewer, and a hit on one of them would give its content away.
        if (!person || !AcceptCard(person))
            continue;
        // With a condition the word is not used and may be null, as MatchCondition passes it.
        if (condition ? MatchOwnCondition(person, *condition, false) : PersonMatches(person, word))
            return true;
    }
    return false;
}

// "All" accepts a word found on either side, the card or its linked cards. "Person" and "Company"
// look at the card alone, but in cross-card mode they need the word on both sides. Other names go
// to HSearch.
int HAddressCollection::MatchProperty(HObject* object, const char* name, const char* text)
{
    auto* target = InterfaceOf<HTarget>(object);
    if (IsPropertyName(name, "All")) {
        if (m_company) {
            if (CompanyMatches(object, text))
                return 1;
            const std::string persons = PropertyText(object, "SearchPerson");
            // The text kept on the company spares a walk over its persons. The walk is still made
            // when that text is empty, and in cross-card mode, where the cards themselves are
            // judged.
            if (!persons.empty() && !m_searchAll) {
                if (TextContains(persons, text))
                    return 1;
                // The viewer's own private persons of the company.
                const uint32_t user = LoginUserID();
                // The private text is kept per user, so user 7 is matched against "Search7" only.
                // A guest has id 0 and gets no such lookup.
                return user != 0 && PropertyContains(object, ("Search" + std::to_string(user)).c_str(), text);
            }
            return AnyPersonMatches(object, text, nullptr);
        }
        if (PersonMatches(object, text))
            return 1;
        const std::string company = PropertyText(object, "SearchCompany");
        // A kept company text that is not empty gives the final answer; the company card is read
        // only without one or in cross-card mode.
        if (!company.empty() && !m_searchAll)
            return TextContains(company, text);
        HObject* card = target ? target->GetRelation("Company") : nullptr;
        return card && CompanyMatches(card, text);
    }
    if (IsPropertyName(name, "Person")) {
        if (!PersonMatches(object, text))
            return 0;
        if (!m_searchAll)
            return 1;
        HObject* card = target ? target->GetRelation("Company") : nullptr;
        return card && CompanyMatches(card, text);
    }
    if (IsPropertyName(name, "Company")) {
        if (!CompanyMatches(object, text))
            return 0;
        return !m_searchAll || AnyPersonMatches(object, text, nullptr);
    }
    return HSearch::MatchProperty(object, name, text);
}

bool HAddressCollection::MatchCondition(HObject* card, const HSearchCondition& condition)
{
    auto* persist = InterfaceOf<HPersist>(card);
    // A card with id 0 is never a hit for a condition, before any field name is looked at.
    if (!persist || persist->GetID() == 0)
        return false;
    const char* name = condition.name.GetText();
    // Only the other side's prefix is cut. Outside cross-card mode "PersonTel" reaches
    // MatchOwnCondition uncut, is not in the company list and fails.
    if (m_searchAll && m_company && HasPrefix(name, "Person", 6)) {
        const HSearchCondition copy = OtherSide(condition, 6);
        // One person has to meet this condition, but each condition walks the persons anew, so two
        // AND conditions may be met by two different persons of the company.
        return AnyPersonMatches(card, nullptr, &copy);
    }
    if (m_searchAll && !m_company && HasPrefix(name, "Company", 7)) {
        auto* target = InterfaceOf<HTarget>(card);
        HObject* company = target ? target->GetRelation("Company") : nullptr;
        return company && MatchOwnCondition(company, OtherSide(condition, 7), true);
    }
    return MatchOwnCondition(card, condition, m_company);
}

bool HAddressCollection::MatchOwnCondition(HObject* card, const HSearchCondition& condition, bool company)
{
    if (!AddressRoot())
        return false;
    if (!company && !AcceptCard(card))
        return false;
    HObject* settings = KindSettings(company);
    // An item id takes precedence over the name. It has to be among the kind's "Items", so values
    // left on the card by a removed field are not judged.
    if (condition.itemID != 0) {
        auto* record = InterfaceOf<HRecord>(card);
        return record && IsSearchableAddressItem(settings, condition.itemID) &&
               condition.Judge(*record->GetValue(condition.itemID));
    }
    const char* name = condition.name.GetText();
    // An unknown or switched-off field makes the condition false rather than ignored, so under AND
    // it rules out every card.
    if (!IsSearchableAddressField(company, name) || IsFieldOff(settings, name))
        return false;
    return condition.Judge(*card->GetProperty(name));
}
