// The request parameter list and its same-name walk.
#include "QV/server/HCGIArgs.h"

#include "TXTools/ZeroTerminatedText.h"

const HValue& HCGIArgs::GetValue(const char* name) const
{
    const HProperty* item = Find(name);
    return item ? item->GetValue() : HValue::GetNullValue();
}

HProperty* HCGIArgs::FindOrAdd(const char* name)
{
    HProperty* item = Find(name);
    return item ? item : Add(name);
}

int HCGIArgs::Remove(const char* name)
{
    Position position = nullptr;
    if (!Find(name, &position))
        return 0;
    if (!position)
        HTHROW(HInvalidArgumentException);
    DeleteAt(position);
    return 1;
}

void HCGIArgs::SetFindName(const char* name)
{
    m_hasFindName = name != nullptr;
    m_findName = name ? name : "";
    m_findCursor = GetHeadPosition();
}

int HCGIArgs::FindNextNamed()
{
    if (!m_hasFindName)
        return 0;
    for (; m_findCursor; m_findCursor = m_findCursor->pNext) {
        if (StrICmp(ItemAt(m_findCursor)->GetName().GetText(), m_findName.GetText()) == 0)
            return 1;
    }
    return 0;
}

HProperty* HCGIArgs::GetNextNamed()
{
    if (!m_findCursor)
        HTHROW(HInvalidArgumentException);
    HProperty* item = ItemAt(m_findCursor);
    m_findCursor = m_findCursor->pNext;
    return item;
}

HCGIArgs& GetRequestArgs()
{
    static HCGIArgs* const args = new HCGIArgs;  // lives for the process, like the request
    return *args;
}
