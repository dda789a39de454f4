// The stored folder base (see HFolder.h).
#include "QVObject/common/HFolder.h"

#include <algorithm>
#include <cstdint>

#include "TXTools/NoCaseText.h"
#include "objects/HBTreeCollection.h"
#include "objects/HTimeStampMap.h"

HObject* HFolder::GetObject(const char* name)
{
    if (CompareNoCase(name, "RowSet", -1, -1) != 0)
        return HTarget::GetObject(name);
    auto* elements = dynamic_cast<HTimeStampMap*>(GetRelation("Elements", RELATION_MAP, nullptr));
    return elements ? elements->GetRowSet() : nullptr;
}

void HFolder::IncrementUnreadCount()
{
    const int32_t count = GetProperty("UnreadCount")->GetInt();
    SetProperty("UnreadCount", count >= 1 && count < INT32_MAX ? count + 1 : std::max(count, 1));
}

void HFolder::DecrementUnreadCount()
{
    const int32_t count = GetProperty("UnreadCount")->GetInt();
    SetProperty("UnreadCount", count >= 2 ? count - 1 : 0);
}
