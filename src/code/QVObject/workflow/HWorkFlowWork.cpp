// The request's computed properties (see HWorkFlowWork.h). The read test
// walks only stored data, in the order that answers the common cases first.
#include "QVObject/workflow/HWorkFlowWork.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/SharedValues.h"

namespace {

bool IsName(const char* name, const char* wanted)
{
    return name && StrICmp(name, wanted) == 0;
}

bool HasUID(HObject* object, uint32_t userID)
{
    return object && object->GetProperty("UID")->GetDWord() == userID;
}

// Some member of some step is the user; a step of the older form holds its
// one handler itself.
bool IsRouteMember(HObject* work, uint32_t userID)
{
    auto* titles = InterfaceOf<HCollection>(work->GetObject("Titles"));
    if (!titles)
        return false;
    for (HIterator* steps = titles->GetIterator(); steps->HasNext();) {
        HObject* step = steps->GetNext();
        if (!step)
            continue;
        auto* members = InterfaceOf<HCollection>(step->GetObject("Members"));
        if (!members) {
            if (HasUID(step, userID))
                return true;
            continue;
        }
        for (HIterator* each = members->GetIterator(); each->HasNext();)
            if (HasUID(each->GetNext(), userID))
                return true;
    }
    return false;
}

// A change entry names the user as the replaced handler.
bool IsReplacedMember(HObject* work, uint32_t userID)
{
    auto* target = InterfaceOf<HTarget>(work);
    auto* map = dynamic_cast<HTimeStampMap*>(target ? target->GetRelation("ChangedMembers", RELATION_MAP, nullptr)
                                                    : nullptr);
    if (!map)
        return false;
    HBTreeFlagsScope<HTimeStampItem> flags(map);
    map->SetCanIterate(1);
    for (HIterator* each = map->Iterate(); each->HasNext();)
        if (HasUID(each->GetNext(), userID))
            return true;
    return false;
}

} // namespace

int32_t GetCurrentType(HObject* work, uint32_t userID)
{
    auto* types = InterfaceOf<HRecord>(work ? work->GetObject("CurrentTypes") : nullptr);
    if (!types)
        return -1;
    const HValue* value = types->GetValue(userID);
    return value->IsEmpty() ? -1 : value->GetInt();
}

bool IsRequestReadable(HObject* work)
{
    const uint32_t userID = LoginUserID();
    if (!work || userID == 0)
        return false;
    return HasUID(work, userID) || IsRouteMember(work, userID) || IsReplacedMember(work, userID) ||
           IsRequestManager(work) || GetCurrentType(work, userID) >= 0;
}

const HValue* HWorkFlowWork::GetProperty(const char* name)
{
    if (IsName(name, "Readable"))
        return IsRequestReadable(this) ? &GetTrueValue() : &HValue::GetNullValue();
    if (IsName(name, "CurrentType"))
        return GetSharedIntegerValue(GetCurrentType(this, LoginUserID()));
    return HTarget::GetProperty(name);
}
