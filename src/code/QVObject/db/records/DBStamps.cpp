// Change stamps (see DBStamps.h).
#include "QVObject/db/records/DBStamps.h"

#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

void SetUserIDAndName(HObject* object, const char* idName, const char* nameName, HObject* user, const char* text)
{
    if (!user && text) {
        object->RemoveProperty(idName);
        object->SetProperty(nameName, text);
        return;
    }
    HGeneralSystem* system = GetGeneralSystem();
    if (!user && system->IsLoggedIn())
        user = system->GetLoginUser();
    if (!user) {
        object->RemoveProperty(idName);
        object->RemoveProperty(nameName);
        return;
    }
    object->SetProperty(idName, user->GetID());
    HValue name(*user->GetProperty("Name"));
    object->SetProperty(nameName, name);
}

void TouchMTime(HObject* object, const char* name)
{
    HValue stamp;
    stamp.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    object->SetProperty(name ? name : "MTime", stamp);
}
