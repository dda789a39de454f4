// The bulletin categories (see HMessageCategoryMap.h).
#include "QVObject/message/HMessageCategoryMap.h"

int HMessageCategoryMap::AddCategory(HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (GetID() == 0 || !member || member->GetStore() != GetStore())
        return 0;
    if (member->GetID() == 0)
        member->Attach();
    return Insert(HValue().SetInt(static_cast<int32_t>(member->GetID())), member);
}

int HMessageCategoryMap::RemoveCategoryByID(uint32_t id)
{
    HObject* category = GetCategory(id);
    return category ? Detach(HValue().SetInt(static_cast<int32_t>(id)), category) : 0;
}

int HMessageCategoryMap::RemoveCategory(HObject* object)
{
    HPersist* member = StoredMember(object);
    return member ? RemoveCategoryByID(member->GetID()) : 0;
}

int HMessageCategoryMap::ContainsCategoryID(uint32_t id)
{
    return FindKey(HValue().SetInt(static_cast<int32_t>(id)), nullptr) != nullptr;
}

int HMessageCategoryMap::ContainsCategory(HObject* object)
{
    HPersist* member = StoredMember(object);
    return member ? ContainsCategoryID(member->GetID()) : 0;
}

HObject* HMessageCategoryMap::GetCategory(uint32_t id)
{
    return LookupFoundKey(HValue().SetInt(static_cast<int32_t>(id)));
}
