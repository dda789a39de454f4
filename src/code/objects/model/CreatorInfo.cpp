// Creator and modifier properties (see CreatorInfo.h).
#include "objects/model/CreatorInfo.h"

#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

struct InfoNames {
    const char* time;
    const char* id;
    const char* name;
    const char* group;
};

int SetInfo(HObject* object, const char* group, const InfoNames& names)
{
    HGeneralSystem* system = GetGeneralSystem();
    int result = object->SetProperty(names.time, HValue().SetTimeStamp(system->GetRequestTime()));
    if (HObject* user = system->GetLoginUser()) {
        object->SetProperty(names.id, HValue().SetInt(static_cast<int32_t>(user->GetID())));
        result = object->SetProperty(names.name, *user->GetProperty("Name"));
    }
    if (group && *group)
        result = object->SetProperty(names.group, HValue().SetString(group));
    return result;
}

} // namespace

int SetCreatorInfo(HObject* object, const char* group)
{
    return SetInfo(object, group, {"CTime", "UID", "Creator", "Group"});
}

int SetModifierInfo(HObject* object, const char* group)
{
    return SetInfo(object, group, {"MTime", "MID", "Modifier", "ModifierGroup"});
}
