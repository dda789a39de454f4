// The users' request boxes (see WorkFlowBoxes.h). Each box is a relation of
// the user's box entry whose other side is a relation of the request, so a
// deleted request leaves every box it was in.
#include "QVObject/workflow/WorkFlowBoxes.h"

#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

struct BoxKind {
    const char* name;
    HRelationType type;
    const char* key;        // the request's relation
    const char* className;  // of the box
    const char* workClass;  // of the request's relation; null: a link
};

// "Sent" and "Verify" are the applicant's lists (the request links back),
// "Recept" and "Handle" mutual lists (the request lists its users).
constexpr BoxKind kBoxes[] = {
    {"Sent", RELATION_LIST, "Sender", "RelationSet", nullptr},
    {"Recept", RELATION_MUTUAL_LIST, "Receivers", "RelationSet", "Relation"},
    {"Handle", RELATION_MUTUAL_LIST, "Handler", "Relation", "Relation"},
    {"Verify", RELATION_LIST, "Verifier", "Relation", nullptr},
};

const BoxKind& KindOf(const char* boxName)
{
    for (const BoxKind& kind : kBoxes)
        if (StrICmp(kind.name, boxName) == 0)
            return kind;
    return kBoxes[0];
}

int32_t SerialOf(HObject* work)
{
    return work ? work->GetProperty("SerialNo")->GetInt() : 0;
}

// Moves the entries with a greater "SerialNo" than the new one, which was
// added at the tail, behind it. The box is kept in that order, so those are
// the entries just before it: the walk from the tail stops at the first one
// that is not greater, and a request sent after the others loads none.
void KeepSerialOrder(HCollection* box, HObject* added)
{
    auto* list = dynamic_cast<HContainerList*>(box);
    if (!list)
        return;
    const int32_t serial = SerialOf(added);
    std::vector<uint32_t> later;
    for (HContainerList::Position position = list->GetMembers().GetTailPosition(); position;
         position = position->pPrev) {
        HPersist* work = HContainerList::MemberList::ItemAt(position)->GetObject(list->GetStore());
        if (!work || work == added)
            continue;
        if (SerialOf(work) <= serial)
            break;
        later.push_back(work->GetID());
    }
    HDWordArray order;
    for (auto id = later.rbegin(); id != later.rend(); ++id)
        order.Add(*id);
    if (order.GetSize() > 0)
        list->SetOrder(order);
}

} // namespace

HTarget* FindWorkBoxes(uint32_t userID)
{
    auto* map = InterfaceOf<HMap>(GetRoot()->GetObject("WorkBoxes"));
    return map ? InterfaceOf<HTarget>(map->Lookup(IdValue(userID))) : nullptr;
}

HCollection* GetBox(HTarget* boxes, const char* boxName, HObject* work)
{
    const BoxKind& kind = KindOf(boxName);
    if (kind.workClass)
        GetRelationObject(work, kind.key, kind.type, kind.name, kind.workClass);
    return InterfaceOf<HCollection>(GetRelationObject(boxes, kind.name, kind.type, kind.key, kind.className));
}

HCollection* FindBox(HTarget* boxes, const char* boxName)
{
    return boxes ? InterfaceOf<HCollection>(boxes->GetRelation(boxName, KindOf(boxName).type, nullptr)) : nullptr;
}

bool AddToBox(HTarget* boxes, const char* boxName, HObject* work)
{
    HCollection* box = GetBox(boxes, boxName, work);
    if (!box || box->ContainsID(work->GetID()))
        return false;
    if (!box->Add(work))
        return false;
    if (StrICmp(boxName, "Handle") == 0)
        KeepSerialOrder(box, work);
    return true;
}

void RemoveFromBox(uint32_t userID, const char* boxName, uint32_t requestID)
{
    HCollection* box = FindBox(FindWorkBoxes(userID), boxName);
    if (box && box->ContainsID(requestID))
        box->RemoveByID(requestID);
}

bool BoxHolds(uint32_t userID, const char* boxName, uint32_t requestID)
{
    HCollection* box = FindBox(FindWorkBoxes(userID), boxName);
    return box && box->ContainsID(requestID);
}

HWorkFlowNoticeHooks& GetWorkFlowNoticeHooks()
{
    static HWorkFlowNoticeHooks hooks;
    return hooks;
}
