// The address cards' computed properties (see AddressCards.h). Settings are
// read without making anything: a card is often read in a request that
// opened the address store read-only.
#include "QVObject/address/AddressCards.h"

#include <cstring>

#include "QVObject/address/AddressFields.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "TXTools/strings/NoCaseText.h"

namespace {

// Answers property reads on company and person cards: a few names are computed from stored
// properties, the settings and a related card, and the remaining names fall through to HRecord.
// The settings are looked up under "Address" whenever a computed text needs them, so no copy can
// go stale. The only state outside the cards is this user id. HActingAddressOwner sets and
// restores it, and a person's "Readable" consults it here; 0 leaves the decision to the logged-in
// user.
uint32_t g_actingOwner = 0;

// The name in any letter case; an empty name counts as every name, as
// CompareNoCase has it.
bool IsWholeName(const char* name, const char* wanted)
{
    if (!name)
        return false;
    if (*name == '\0' || std::strcmp(name, wanted) == 0)
        return true;
    // The wanted text bounds the walk. A shorter name fails where its terminator meets a letter, a
    // longer one at the last test: "Names" passes all four letters of "Name" and is then refused.
    for (; *wanted != '\0'; ++name, ++wanted) {
        if (FoldAsciiCase(static_cast<unsigned char>(*name)) != FoldAsciiCase(static_cast<unsigned char>(*wanted)))
            return false;
    }
    return *name == '\0';
}

// A search asks every card it walks for several names, each tested against
// the computed ones in turn: the first letter tells most of them apart here.
inline bool IsName(const char* name, const char* wanted)
{
    // An empty name has to get past this shortcut: its terminator differs from the wanted first
    // letter, although IsWholeName accepts it.
    if (name && *name != '\0' &&
        FoldAsciiCase(static_cast<unsigned char>(*name)) != FoldAsciiCase(static_cast<unsigned char>(*wanted)))
        return false;
    return IsWholeName(name, wanted);
}

// "Address"/kind ("Company" or "Person"), or null; nothing is made.
HObject* CardSettings(const char* kind)
{
    HObject* root = GetGeneralSystem()->GetObject("Address");
    return root ? root->GetObject(kind) : nullptr;
}

bool IsFieldOff(HObject* settings, const char* field)
{
    // Missing settings or a missing field object leave the field switched on.
    HObject* object = settings ? settings->GetObject(field) : nullptr;
    return object && !object->GetProperty("Disable")->IsEmpty();
}

void AppendLine(std::string& text, const std::string& part)
{
    // Every part ends in a line break, which keeps neighbouring fields apart in a search text; an
    // empty part leaves no blank line.
    if (!part.empty())
        text.append(part).push_back('\n');
}

void AppendFields(std::string& text, HObject* card, HObject* settings, const char* const* fields)
{
    // The walk ends at a null pointer, so each list passed in needs one as its last entry.
    for (; *fields; ++fields) {
        if (!IsFieldOff(settings, *fields))
            AppendLine(text, PropertyText(card, *fields));
    }
}

// The card's values of the settings' custom fields, in their list order,
// leaving out file fields.
void AppendItems(std::string& text, HRecord* card, HObject* settings)
{
    // The settings must not be null here; both callers test them first.
    auto* items = InterfaceOf<HCollection>(settings->GetObject("Items"));
    if (!items)
        return;
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* field = it->GetNext();
        if (IsAddressFileItem(field))
            continue;
        const char* value = card->GetValue(field->GetID())->GetString();
        AppendLine(text, value ? value : "");
    }
}

const HValue* Text(const std::string& text)
{
    return GetSharedStringValue(text.data(), static_cast<int>(text.size()));
}

const HValue* Truth(bool condition)
{
    // False is the null value, so callers ask these properties with IsEmpty.
    return condition ? &GetTrueValue() : &HValue::GetNullValue();
}

// A private card is readable by its owner only; nobody owns it for a
// request without a user.
bool IsReadableBy(HObject* card, uint32_t owner)
{
    if (card->GetProperty("Private")->IsEmpty())
        return true;
    // Owner 0 is refused before the comparison, or it would match a card whose "UID" reads as 0.
    return owner != 0 && card->GetProperty("UID")->GetDWord() == owner;
}

}  // namespace

void GetCompanyDisplayName(HObject* company, std::string& text)
{
    text = PropertyText(company, "Name");
    HObject* settings = CardSettings("Company");
    HObject* section = settings ? settings->GetObject("Section") : nullptr;
    if (section && section->GetProperty("Disable")->GetInt() != 0)
        return;
    // The blank does not depend on the section having text: "North" with "Sales" gives "North
    // Sales", and with an empty section "North" plus one blank.
    text.push_back(' ');
    text += PropertyText(company, "Section");
}

uint32_t GetActingAddressOwner()
{
    return g_actingOwner;
}

HActingAddressOwner::HActingAddressOwner(uint32_t userID) : m_previous(g_actingOwner)
{
    // The initializer has saved the old owner by now, so scopes nest: a scope for user 7 inside
    // one for user 5 gives 5 back at its end.
    g_actingOwner = userID;
}

HActingAddressOwner::~HActingAddressOwner()
{
    g_actingOwner = m_previous;
}

const HValue* HAddressCompany::GetProperty(const char* name)
{
    if (IsName(name, "Readable"))
        return Truth(IsReadableBy(this, LoginUserID()));
    if (IsName(name, "SearchCompany")) {
        HObject* settings = CardSettings("Company");
        if (!GetGeneralSystem()->GetObject("Address"))
            return &HValue::GetNullValue();
        std::string text;
        // Name and reading go in whatever the settings say; the fields after them can be switched
        // off.
        AppendLine(text, PropertyText(this, "Name"));
        AppendLine(text, PropertyText(this, "Yomi"));
        static const char* const kFields[] = {"Section", "Zip", "Address", "Tel", "Fax", "URL", nullptr};
        AppendFields(text, this, settings, kFields);
        if (settings)
            AppendItems(text, this, settings);
        return Text(text);
    }
    if (IsName(name, "LongName")) {
        std::string text;
        GetCompanyDisplayName(this, text);
        return Text(text);
    }
    return HRecord::GetProperty(name);
}

void HAddressCompany::RemoveProperty(const char* name)
{
    // With the entry dropped from the map first, the base class no longer meets it.
    if (IsName(name, "Search"))
        MutableProperties().Remove("Search");
    HRecord::RemoveProperty(name);
}

const HValue* HAddressPerson::GetProperty(const char* name)
{
    if (IsName(name, "Name")) {
        std::string last = PropertyText(this, "LastName");
        const std::string first = PropertyText(this, "FirstName");
        // The blank only separates two non-empty halves: "A" and "B" give "A B", while "A" alone
        // stays "A".
        if (!last.empty() && !first.empty())
            last.push_back(' ');
        return Text(last + first);
    }
    if (IsName(name, "Yomi"))
        return Text(PropertyText(this, "LastYomi") + " " + PropertyText(this, "FirstYomi"));
    if (IsName(name, "Readable")) {
        // A set acting owner replaces the login instead of adding to it: in a scope for user 7, a
        // private card of user 3 is unreadable even when user 3 is logged in.
        const uint32_t acting = GetActingAddressOwner();
        return Truth(IsReadableBy(this, acting != 0 ? acting : LoginUserID()));
    }
    if (IsName(name, "TimeStamp")) {
        const HValue* own = HRecord::GetProperty("MTime");
        HObject* company = GetRelation("Company");
        const HValue* other = company ? company->GetProperty("MTime") : nullptr;
        // The later of the two times counts, so a change to the company also makes its persons
        // look changed; on a tie the person's own is returned.
        return other && other->Compare(*own) > 0 ? other : own;
    }
    if (IsName(name, "SearchPerson")) {
        if (!GetGeneralSystem()->GetObject("Address"))
            return &HValue::GetNullValue();
        HObject* settings = CardSettings("Person");
        // Last and first name are joined without the blank that "Name" puts in. Both lines are
        // written even when empty, unlike the fields that follow.
        std::string text = PropertyText(this, "LastName") + PropertyText(this, "FirstName") + "\n";
        text += PropertyText(this, "LastYomi") + PropertyText(this, "FirstYomi") + "\n";
        static const char* const kFields[] = {"Post", "Tel", "Mail", "Memo", nullptr};
        AppendFields(text, this, settings, kFields);
        if (settings)
            AppendItems(text, this, settings);
        return Text(text);
    }
    return HRecord::GetProperty(name);
}
