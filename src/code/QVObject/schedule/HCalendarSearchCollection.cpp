// The schedule's search collection (see HCalendarSearchCollection.h).
#include "QVObject/schedule/HCalendarSearchCollection.h"

#include "QVObject/common/AddressCompanyHooks.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HBTreeBase.h"

// Adds paging answers and a company-name match to the event list, leaving storage, walking and
// other names to the base class.
const HValue* HCalendarSearchCollection::GetProperty(const char* name)
{
    if (IsPropertyName(name, "ItemCount"))
        return &m_answer.SetInt(GetCount());
    if (IsPropertyName(name, "IsNext"))
        return &m_answer.SetInt(IsMore() ? 1 : 0);
    return HEventDateList::GetProperty(name);
}

HIterator* HCalendarSearchCollection::GetIterator()
{
    // A position equal to the count passes and gives an empty walk: with 5 entries, 5 yields none
    // and 6 throws.
    if (GetSkipped() > GetCount())
        HTHROW(HInvalidArgumentException);
    return HEventDateList::GetIterator();
}

int HCalendarSearchCollection::MatchProperty(HObject* event, const char* name, const char* text)
{
    // This looks at the configured fields, not at name, so a denied company rejects the event
    // whichever field is being matched.
    if (GetPropertyNames().Find("CompanyID")) {
        HObject* company = nullptr;
        const CompanyCard card = LookUpCompanyCard(event->GetProperty("CompanyID")->GetDWord(), &company);
        if (card == CompanyCard::kDenied)
            return 0;
        if (card == CompanyCard::kReadable && ValueContainsText(*company->GetProperty("Name"), text))
            return 1;
    }
    return HEventDateList::MatchProperty(event, name, text);
}
