// The manager form's self-check (see DBManagerForm.h).
#include "QVObject/db/access/DBManagerForm.h"

#include <string>

#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HProperty.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kManagerLeftOut = 13784;

int32_t FormInt(const HProperties& parameters, const char* name)
{
    const HProperty* found = parameters.Find(name);
    return found ? found->GetValue().GetInt() : 0;
}

int32_t FormIntOfID(const HProperties& parameters, uint32_t id)
{
    return FormInt(parameters, std::to_string(id).c_str());
}

bool MakesUserManager(const HProperties& parameters, HObject* user)
{
    if (FormInt(parameters, "User") >= 1 || FormIntOfID(parameters, user->GetID()) >= 1)
        return true;
    auto* target = InterfaceOf<HTarget>(user);
    auto* groups = target ? InterfaceOf<HCollection>(target->GetRelation("Groups")) : nullptr;
    for (HIterator* walk = groups ? groups->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* group = walk->GetNext();
        if (group && FormIntOfID(parameters, group->GetID()) >= 1)
            return true;
    }
    return false;
}

} // namespace

void CheckManagerForm(const HProperties& parameters)
{
    if (FormInt(parameters, "All") >= 1)
        return;
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    const bool passes = user ? MakesUserManager(parameters, user) : FormInt(parameters, "Guest") != 0;
    if (!passes)
        HTHROW(HQVException, kManagerLeftOut);
}
