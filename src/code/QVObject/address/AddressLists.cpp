// The ordered address lists and the sign lookup (see AddressLists.h). The
// lists walk their members on every Add, which suits the short lists they
// are used for (a company's persons, a group, a company's reports).
#include "QVObject/address/AddressLists.h"

#include <string>

#include "QVObject/address/AddressKeyOrder.h"
#include "QVObject/common/PropertyText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Inserts the object before the first member that goesAfter says must
// follow it, or at the tail; members that do not load are passed over.
template <class GoesAfter>
int InsertOrdered(HContainerList& list, HObject* object, GoesAfter goesAfter)
{
    const auto& members = list.GetMembers();
    for (auto position = members.GetHeadPosition(); position; position = position->pNext) {
        HPersist* member = HContainerList::MemberList::ItemAt(position)->GetObject(list.GetStore());
        if (member && goesAfter(member))
            return list.InsertObject(position, object);
    }
    return list.InsertObject(nullptr, object);
}

}  // namespace

int HAddressCompanyList::Add(HObject* object)
{
    const HValue key = *object->GetProperty("CompanyKey");
    if (key.IsEmpty())
        return 0;
    return InsertOrdered(*this, object, [&](HObject* member) {
        const HValue* other = member->GetProperty("CompanyKey");
        return !other->IsEmpty() && other->Compare(key) > 0;
    });
}

int HAddressPersonList::Add(HObject* object)
{
    const std::string key = PropertyText(object, "Key");
    if (key.empty())
        return 0;
    return InsertOrdered(*this, object, [&](HObject* member) {
        const std::string other = PropertyText(member, "Key");
        return !other.empty() && CompareAddressKeys(other, key) > 0;
    });
}

int HAddressDateList::Add(HObject* object)
{
    const HDate date = *object->GetProperty("SetDate")->GetDate();
    if (!date.IsValid())
        return 0;
    return InsertOrdered(*this, object, [&](HObject* member) {
        const HDate* other = member->GetProperty("SetDate")->GetDate();
        return other->IsValid() && other->Compare(date) <= 0;
    });
}

HObject* HAddressSignRelation::Lookup(const HValue& key)
{
    auto* rows = InterfaceOf<HCollection>(HStringMap::Lookup(key));
    HIterator* it = rows ? rows->GetIterator() : nullptr;
    return it && it->HasNext() ? it->GetNext() : nullptr;
}
