// The personal-folder index repair (see MyFolderRepair.h). The objects are
// looked up, never made, so that a store with nothing to repair stays
// exactly as it was.
#include "QVObject/myfolder/MyFolderRepair.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObjectItem.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

constexpr uint32_t kRepairLog = 200;
constexpr int kNotRepaired = 1;

// One index and what its entries must satisfy.
class HIndexRepair {
public:
    HIndexRepair(HTimeStampMap* tree, const char* keyName)
        : m_tree(tree), m_relation(InterfaceOf<HRelation>(tree)), m_keyName(keyName)
    {
    }

    // False, the tree untouched, when it is sound.
    bool Run()
    {
        if (m_tree->VisitEntries([this](HTimeStampItem* item) { return Belongs(item->GetID()); }))
            return false;
        // An element listed twice is listed again once.
        std::vector<uint32_t> kept;
        std::set<uint32_t> seen;
        m_tree->VisitEntries([&](HTimeStampItem* item) {
            if (Belongs(item->GetID()) && seen.insert(item->GetID()).second)
                kept.push_back(item->GetID());
            return true;
        });
        m_tree->ReleaseNodes();
        for (auto id = kept.rbegin(); id != kept.rend(); ++id)
            ListAgain(GetMyFolderElementFrom(m_tree, *id));
        m_tree->SetModified();
        return true;
    }

private:
    // The element loads and, in a relation, its back relation leads to this one.
    bool Belongs(uint32_t id)
    {
        HTarget* element = LoadMyFolderElement(m_tree, id);
        if (!element || !m_relation)
            return element != nullptr;
        HRelationItem* item = m_relation->GetRelationItem();
        return item && element->FindMirrorItem(item->GetKey().GetText(), item->GetName().GetText(),
                                               RELATION_MAP_LINK, m_relation->GetOwner()) != nullptr;
    }

    HValue KeyOf(HTarget* element) const
    {
        if (std::strcmp(m_keyName, "MTime") == 0)
            return MyFolderStamp(GetElementMTime(element));
        return *element->GetProperty(m_keyName);
    }

    void ListAgain(HTarget* element)
    {
        const HValue key = KeyOf(element);
        int listed = 0;
        if (m_relation) {
            element->RemoveRelation(m_relation->GetRelationItem()->GetKey().GetText());
            listed = m_tree->Add(key, element);
        } else {
            listed = m_tree->Insert(key, element);
        }
        if (!listed)
            HTHROW(HToolsException, kNotRepaired);
    }

    HTimeStampMap* m_tree;
    HRelation* m_relation;
    const char* m_keyName;
};

bool RepairIndex(HObject* index, const char* keyName)
{
    auto* tree = dynamic_cast<HTimeStampMap*>(index);
    return tree && HIndexRepair(tree, keyName).Run();
}

bool RepairFolder(HObject* folder, bool withDeletes)
{
    auto* target = InterfaceOf<HTarget>(folder);
    if (!target)
        return false;
    bool repaired = withDeletes && RepairIndex(target->GetRelation("Deletes"), "DTime");
    repaired = RepairIndex(target->GetRelation("Elements"), "CTime") || repaired;
    return RepairIndex(target->GetRelation("WhatsNew"), "MTime") || repaired;
}

} // namespace

bool RepairRelation()
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    auto* cabinet = personal ? InterfaceOf<HTarget>(personal->GetObject("Cabinet")) : nullptr;
    if (!cabinet)
        return false;
    bool repaired = RepairIndex(cabinet->GetObject("Elements"), "CTime");
    for (const char* special : {"Inbox", "Sent", "Unsent"})
        repaired = RepairFolder(cabinet->GetRelation(special), false) || repaired;
    repaired = RepairFolder(cabinet->GetRelation("Trash"), true) || repaired;
    std::vector<HObject*> named;
    HCollection* folders = InterfaceOf<HCollection>(cabinet->GetObject("Folders"));
    for (HIterator* it = folders ? folders->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* folder = it->GetNext();
        const char* name = folder ? folder->GetProperty("Name")->GetString() : nullptr;
        if (name && *name)
            named.push_back(folder);
    }
    for (HObject* folder : named)
        repaired = RepairFolder(folder, false) || repaired;
    repaired = RepairIndex(cabinet->GetRelation("UnconfirmedMessages"), "MTime") || repaired;
    if (repaired)
        WriteLog(kRepairLog, 0, 0, "HMyFolderConvert.RepairRelation: Repaired dataMap. UID=%lu",
                 static_cast<unsigned long>(LoginUserID()));
    return repaired;
}
