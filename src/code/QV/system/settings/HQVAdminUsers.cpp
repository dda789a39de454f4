// Who may enter the administration, as the administrator sets it (see
// HQVAdmin.h).
#include <algorithm>

#include "QV/server/HResourceNode.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

// Replaces the list of who may enter the administration and logs the change. SetAdministrators
// first makes sure that the logged-in user would still be let in, then builds the log text,
// empties the list, fills it, saves it and writes the log. The helpers above it look ids up among
// the system's users and groups, for that check and for the text.
constexpr int kWouldLockOut = 14103;

bool Listed(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The user himself or one of his groups is listed.
bool ListsUser(const std::vector<uint32_t>& ids, HObject* user)
{
    if (Listed(ids, user->GetID()))
        return true;
    HTarget* target = InterfaceOf<HTarget>(user);
    HCollection* groups = target ? InterfaceOf<HCollection>(target->GetRelation("Groups")) : nullptr;
    // A user without groups gives a null iterator and ends the loop at once. For user 12 in group
    // 3, a list of just 3 returns true here.
    for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();)
        if (Listed(ids, it->GetNext()->GetID()))
            return true;
    return false;
}

const char* Word(const char* key)
{
    return GetResourceText("%s.%s.%s.%s", "Logger", "System", "AdminUser", key);
}

HObject* Member(HObject* collection, uint32_t id)
{
    HCollection* members = InterfaceOf<HCollection>(collection);
    // A missing collection counts as "not found", so ChangeText falls through to the next kind and
    // at last to the bare id.
    return members ? members->GetByID(id) : nullptr;
}

// "(User)12:Name" for a user, "(Group)3:Name" for a group, "(ID)7" for
// neither, joined without separators; the word "All" for everybody.
HBasicString<> ChangeText(HGeneralSystemLayer& system, const std::vector<uint32_t>& ids, bool all)
{
    HBasicString<> text;
    if (all) {
        text = Word("All");
        return text;
    }
    for (const uint32_t id : ids) {
        HBasicString<> piece;
        // "%lu" takes an unsigned long, which can be wider than uint32_t, and a variadic call does
        // not convert it.
        const unsigned long number = id;
        if (HObject* user = Member(system.GetObject("Users"), id))
            piece.Format("(%s)%lu:%s", Word("User"), number, user->GetProperty("Name")->GetString());
        else if (HObject* group = Member(system.GetObject("Groups"), id))
            piece.Format("(%s)%lu:%s", Word("Group"), number, group->GetProperty("Name")->GetString());
        else
            piece.Format("(%s)%lu", Word("ID"), number);
        text += piece;
    }
    return text;
}

} // namespace

void HQVAdmin::SetAdministrators(const std::vector<uint32_t>& ids, bool all)
{
    RequireAdministratorForm();
    m_data.Load();
    HObject* user = m_system.GetLoginUser();
    // The check is skipped for "all", which shuts nobody out, and when no user is logged in. User
    // 12 without groups sending just id 3 is refused.
    if (!all && user && !ListsUser(ids, user))
        HTHROW(HQVException, kWouldLockOut);
    const HBasicString<> change = ChangeText(m_system, ids, all);
    // Comes after the check, so a refusal leaves the list as it was. The ids must not be the list
    // inside m_data itself, which this call empties before the loop below reads them.
    Reset();
    m_data.SetAll(all);
    for (const uint32_t id : ids)
        m_data.AddID(id);
    // Saved before logging: when the write throws, no change is logged that did not happen.
    Save();
    if (GetGeneralServer()->IsCloudMode())
        WriteOperationLogNoop(false, nullptr, "System", "AdminUser", nullptr, change.GetText(), 0);
    else
        HLogger::GetInstance().Write(HLogger::kNotify, "System", "AdminUser", change.GetText());
}
