// The latest what's-new entry of a personal folder (see MyFolderWhatsNew.h).
#include "QVObject/myfolder/MyFolderWhatsNew.h"

#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "objects/model/HIterator.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/SharedValues.h"

int GetFolderWhatsNewHead(HItems<HSmartLastElement>& list, const char* folderName, uint32_t folderID)
{
    HFolder* folder = folderName ? FindSpecialMyFolder(folderName) : FindMyFolder(folderID);
    if (!folder)
        return 0;
    auto* map = dynamic_cast<HTimeStampMap*>(folder->GetRelation("WhatsNew", RELATION_MAP, nullptr));
    if (!map || map->GetEntryCount() == 0)
        return 0;
    HSmartLastElement* element = list.AddNew();
    if (folderName)
        element->folderName = folderName;
    else
        element->folderID = folderID;
    element->map = map;
    map->SetProperty("CanIterate", GetTrueValue());
    HIterator* it = map->Iterate();
    element->entry = it && it->HasNext() ? it->GetNext() : nullptr;
    map->SetProperty("CanIterate", GetFalseValue());
    if (HObject* entry = element->entry) {
        const HValue* mtime = entry->GetProperty("MTime");
        element->mtime = mtime->GetTag() == HValue::kTimeStamp ? mtime->GetTimeStamp() : 0;
        element->outTime = *entry->GetProperty("OutTime");
        element->deleteTime = *entry->GetProperty("DeleteTime");
    }
    return 1;
}
