// The recycle list (see HRecycleList.h). Elements change lists by dropping
// their id from one and appending it to the other, so no element is ever
// deleted or made anew while the removed list can give one back.
#include "QVObject/common/HRecycleList.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/ObjectLookup.h"

namespace {
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

bool IsLimitName(const char* name)
{
    return name && StrICmp(name, "Limit") == 0;
}

HPersist* StoredOrThrow(HObject* object, int code)
{
    HPersist* stored = InterfaceOf<HPersist>(object);
    if (!stored || stored->GetID() == 0)
        HTHROW(HServerException, code);
    return stored;
}
} // namespace

void HRecycleList::SetProperty(const char* name, int value)
{
    if (IsLimitName(name))
        m_limit = value;
    else
        HContainerList::SetProperty(name, value);
}

int HRecycleList::SetProperty(const char* name, const HValue& value)
{
    if (!IsLimitName(name))
        return HContainerList::SetProperty(name, value);
    m_limit = value.GetInt();
    return 1;
}

int HRecycleList::DisposeElement(HPersist*)
{
    return 1;
}

int HRecycleList::TrimToLimit()
{
    const int32_t count = GetCount();
    if (m_limit <= 0 || count < m_limit)
        return 0;
    for (int32_t i = count - m_limit + 1; i > 0; --i) {
        const Position oldest = GetMembers().GetHeadPosition();
        if (!oldest)
            break;
        // By id, not by the loaded object: a member whose record is gone
        // must still leave, or the list would never shrink.
        RemoveElement(MemberList::ItemAt(oldest)->GetID());
    }
    return 1;
}

HPersist* HRecycleList::NewElement(const char* className, uint32_t existingID)
{
    if (existingID != 0 && ContainsID(existingID)) {
        HPersist* element = StoredOrThrow(GetByID(existingID), kNotMade);
        PutElement(element, nullptr);
        return element;
    }
    TrimToLimit();
    if (m_removedList && m_removedList->GetCount() > 0) {
        HPersist* element = StoredOrThrow(m_removedList->GetTail(), kNotMade);
        PutElement(element, m_removedList);
        return element;
    }
    HPersist* element = CreateObjectByClassName(className, this);
    if (!AddTail(element))
        HTHROW(HServerException, kNotMade);
    return element;
}

void HRecycleList::PutElement(HPersist* element, HContainerList* source)
{
    if (source && source->GetCount() > 0) {
        if (!source->Detach(element))
            HTHROW(HServerException, kNotMade);
    } else {
        if (!DisposeElement(element))
            HTHROW(HServerException, kNotFound);
        if (!Detach(element))
            HTHROW(HServerException, kNotMade);
    }
    if (!AddStored(element))
        HTHROW(HServerException, kNotMade);
}

int HRecycleList::RemoveElement(uint32_t id)
{
    if (!m_removedList)
        return HContainerList::RemoveByID(id);
    HPersist* element = StoredOrThrow(GetByID(id), kNotFound);
    if (!DisposeElement(element) || !Detach(element) || !m_removedList->AddStored(element))
        HTHROW(HServerException, kNotFound);
    return 1;
}

int HRecycleList::RemoveElementObject(HObject* element)
{
    HPersist* stored = InterfaceOf<HPersist>(element);
    return stored ? RemoveElement(stored->GetID()) : 0;
}

int HRecycleList::SetRemovedList(HObject* owner)
{
    m_removedList = nullptr;
    if (!owner)
        return 0;
    HObject* child = GetChildObject(owner, "RemovedList", 0, HContainerList::kClassName);
    HPersist* stored = InterfaceOf<HPersist>(child);
    if (!stored || StrICmp(stored->ClassName(), HContainerList::kClassName) != 0)
        return 0;
    m_removedList = dynamic_cast<HContainerList*>(stored);
    return m_removedList ? 1 : 0;
}

void RegisterRecycleListClass()
{
    static const HObjectRegister<HRecycleList> recycleList;
}
