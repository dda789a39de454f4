// The draft places of a personal store (see UserDraftFiles.h).
#include "QV/batch/UserDraftFiles.h"

#include <cstring>

#include "QVObject/common/IdVectors.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::vector<std::string> ChildNames(HObject* object)
{
    std::vector<std::string> names;
    auto* target = dynamic_cast<HTarget*>(object);
    if (!target)
        return names;
    const HObjectItemMap& children = target->GetChildren();
    for (auto position = children.GetStartPosition(); position; position = position->pNext)
        names.emplace_back(HObjectItemMap::ItemAt(position)->GetName().GetText());
    return names;
}

bool IsSlotName(const std::string& name)
{
    return IsIntegerText(name.c_str(), static_cast<int>(name.size())) && name[0] != '-' && name != "0";
}

} // namespace

HObject* FindChildPath(HObject* root, std::initializer_list<const char*> names)
{
    HObject* object = root;
    for (const char* name : names) {
        if (!object)
            return nullptr;
        object = object->GetObject(name);
    }
    return object;
}

std::vector<HObject*> FindSlotDrafts(HObject* slot)
{
    std::vector<HObject*> drafts;
    for (const std::string& keyName : ChildNames(slot)) {
        HObject* key = slot->GetObject(keyName.c_str());
        if (!key)
            continue;
        drafts.push_back(key);
        for (const std::string& recordName : ChildNames(key)) {
            if (HObject* record = key->GetObject(recordName.c_str()))
                drafts.push_back(record);
        }
    }
    return drafts;
}

std::vector<HObject*> FindWindowDrafts(HObject* personal)
{
    std::vector<HObject*> drafts;
    HObject* root = FindChildPath(personal, {"Draft"});
    for (const std::string& slotName : ChildNames(root)) {
        if (!IsSlotName(slotName))
            continue;
        for (HObject* draft : FindSlotDrafts(root->GetObject(slotName.c_str())))
            drafts.push_back(draft);
    }
    return drafts;
}

std::unordered_set<uint32_t> FindListedDraftFileIds(HObject* personal)
{
    std::unordered_set<uint32_t> ids;
    for (HObject* owner : {FindChildPath(personal, {"Draft", "Message"}), FindChildPath(personal, {"Message", "SaveData"})}) {
        if (HObject* vector = owner ? owner->GetObject("FileIDs") : nullptr) {
            for (uint32_t id : GetVectorIds(vector))
                ids.insert(id);
        }
    }
    return ids;
}

std::string MakeDraftFilePath(const char* fileFolder, int64_t userID, uint32_t fileID)
{
    return std::string(fileFolder) + "/Personal/" + std::to_string(userID) + "/" + std::to_string(fileID);
}

std::vector<uint32_t> ClearFileItemValues(HRecord* record, HObject* itemList, std::unordered_set<uint32_t>& ids,
                                          bool exactCase)
{
    std::vector<uint32_t> cleared;
    auto* items = InterfaceOf<HCollection>(itemList);
    if (!record || !items)
        return cleared;
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* item = it->GetNext();
        const char* type = item ? item->GetProperty("Type")->GetString() : nullptr;
        if (!type || (exactCase ? std::strcmp(type, "File") != 0 : StrICmp(type, "File") != 0))
            continue;
        const uint32_t fileID = record->GetValue(item->GetID())->GetDWord();
        if (fileID != 0 && ids.erase(fileID)) {
            record->RemoveValue(item->GetID());
            cleared.push_back(fileID);
        }
    }
    return cleared;
}
