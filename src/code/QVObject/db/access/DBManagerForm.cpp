// The manager form's self-check (see DBManagerForm.h).
#include "QVObject/db/access/DBManagerForm.h"

#include <string>
#include <utility>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HProperty.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Keeps a change of a database's managers from leaving nobody, or not the acting user, in charge.
// CheckManagerForm judges the form alone, before any setting exists. SetEditAccess writes the form
// into the live setting, asks that setting whether it still holds, and puts the old state back
// when the answer is no. HSavedAccess carries that old state across the attempt.
constexpr int kManagerLeftOut = 13784;
constexpr int kNobodyManages = 13774;
constexpr const char* kEditAccess = "EditAccess";

// What a setting held before an edit, to put back when the edit is refused.
struct HSavedAccess {
    explicit HSavedAccess(HDBBaseAccess& setting)
    {
        // Read through HTarget to get the stored values. "Creator" is not saved, because
        // ReplaceCheckedAccess never touches it.
        for (const char* name : kGrants)
            grants.push_back(*setting.HTarget::GetProperty(name));
        mtime = *setting.HTarget::GetProperty("MTime");
        const auto& list = setting.GetValueList();
        for (auto position = list.GetHeadPosition(); position; position = position->pNext) {
            const HValueItem* entry = HRecord::ValueList::ItemAt(position);
            entries.emplace_back(entry->GetNumber(), entry->GetValue());
        }
    }
    void Restore(HDBBaseAccess& setting) const
    {
        // The saved grants lie in the order of kGrants, so one index serves both. An empty value
        // means the property was missing, and it is removed again instead of being stored empty.
        for (size_t index = 0; index < std::size(kGrants); ++index) {
            if (grants[index].IsEmpty())
                setting.RemoveProperty(kGrants[index]);
            else
                setting.SetProperty(kGrants[index], grants[index]);
        }
        // Clears the entries of the refused form before the saved ones return, or ids that only
        // the form named would survive.
        setting.RemoveAllValues();
        for (const auto& [id, value] : entries)
            setting.HRecord::SetValue(id, value);
        // Has to be put back too, because ReplaceCheckedAccess renewed it.
        if (mtime.IsEmpty())
            setting.RemoveProperty("MTime");
        else
            setting.SetProperty("MTime", mtime);
        // The checks in SetEditAccess ran against the refused grants; whatever was computed for
        // them must not outlive the restore.
        setting.ForgetComputedState();
    }

    static constexpr const char* kGrants[] = {"All", "User", "Guest"};
    std::vector<HValue> grants;
    HValue mtime;
    std::vector<std::pair<uint32_t, HValue>> entries;
};

int32_t FormInt(const HProperties& parameters, const char* name)
{
    const HProperty* found = parameters.Find(name);
    // A missing parameter reads as 0, the same as no grant.
    return found ? found->GetValue().GetInt() : 0;
}

int32_t FormIntOfID(const HProperties& parameters, uint32_t id)
{
    return FormInt(parameters, std::to_string(id).c_str());
}

bool MakesUserManager(const HProperties& parameters, HObject* user)
{
    // Any grant of 1 or more counts here, so read alone is enough. SetEditAccess is stricter and
    // asks for kAll.
    if (FormInt(parameters, "User") >= 1 || FormIntOfID(parameters, user->GetID()) >= 1)
        return true;
    auto* target = InterfaceOf<HTarget>(user);
    // One group with a grant is enough. A user without a "Groups" collection is judged by the test
    // above alone.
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
    // A grant to everybody covers users and guests alike, so nothing else needs to be looked at.
    if (FormInt(parameters, "All") >= 1)
        return;
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    const bool passes = user ? MakesUserManager(parameters, user) : FormInt(parameters, "Guest") != 0;
    if (!passes)
        HTHROW(HQVException, kManagerLeftOut);
}

void SetEditAccess(uint32_t did, bool adminFlag, const HProperties& parameters)
{
    HDBDatabase* database = GetDatabase(did);
    RequireDesignRight(did);
    RequireFormPost();
    // Must be asked before the next line, which makes the child when it is missing; afterwards the
    // two cases could not be told apart.
    const bool existed = database->HTarget::GetObject(kEditAccess) != nullptr;
    HDBAccess* setting = GetOrCreateAccessChild(database, kEditAccess);
    const HSavedAccess before(*setting);
    // Written in place, because IsValid and IsDenied below work on a real setting and not on the
    // form.
    ReplaceCheckedAccess(setting, parameters);
    int refusal = 0;
    // Tested first and without regard to adminFlag: even an administrator cannot save a setting
    // that grants nobody anything.
    if (!setting->IsValid())
        refusal = kNobodyManages;
    else if (!adminFlag && setting->IsDenied(HDBBaseAccess::kAll))
        refusal = kManagerLeftOut;
    if (refusal == 0)
        return;
    // A setting that was there gets its old content back; one made by this call is removed, so
    // that no empty "EditAccess" stays behind.
    if (existed)
        before.Restore(*setting);
    else
        database->RemoveObject(kEditAccess);
    HTHROW(HQVException, refusal);
}
