// Records and their edit lock (see HDBRecord.h).
#include "QVObject/db/records/HDBRecord.h"

#include <cstring>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kLockedByOther = 13720;
constexpr int kLockLost = 13721;
constexpr int32_t kDefaultLockSeconds = 300;
constexpr int32_t kMostLockMinutes = 30;

// The user of that id in the system's "Users"; null for 0 or none.
HObject* FindUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return id != 0 && users && users->ContainsID(id) ? users->GetByID(id) : nullptr;
}

HObject* LoginUser()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
}

bool IsSameUser(HObject* a, HObject* b)
{
    return a && b && a->GetID() == b->GetID();
}

bool IsSameSession(const HValue& stored, const char* session)
{
    return !stored.IsEmpty() && session && std::strcmp(stored.GetString(), session) == 0;
}

} // namespace

const HValue* HDBRecord::GetProperty(const char* name)
{
    if (StrICmp(name, "EditSession") == 0)
        return IsLockValid() ? HTarget::GetProperty("SSID") : &HValue::GetNullValue();
    if (StrICmp(name, "LastSession") == 0)
        return HTarget::GetProperty("ETime")->IsEmpty() ? &HValue::GetNullValue() : HTarget::GetProperty("SSID");
    return HTarget::GetProperty(name);
}

HObject* HDBRecord::GetObject(const char* name)
{
    if (StrICmp(name, "Editor") == 0)
        return IsLockValid() ? FindUser(HTarget::GetProperty("EID")->GetDWord()) : nullptr;
    if (StrICmp(name, "LastLocker") == 0)
        return HTarget::GetProperty("ETime")->IsEmpty() ? nullptr : FindUser(HTarget::GetProperty("EID")->GetDWord());
    return HTarget::GetObject(name);
}

int32_t HDBRecord::GetLockTimeout()
{
    HObject* inner = GetStore() ? GetStore()->GetObject("Database") : nullptr;
    const int32_t minutes = inner ? inner->GetProperty("LockTime")->GetInt() : 0;
    return minutes >= 1 && minutes <= kMostLockMinutes ? minutes * 60 : kDefaultLockSeconds;
}

bool HDBRecord::IsLockValid()
{
    const HValue* started = HTarget::GetProperty("ETime");
    if (started->GetTag() != HValue::kTimeStamp)
        return false;
    const int64_t age = int64_t{GetGeneralSystem()->GetRequestTime()} - started->GetTimeStamp();
    return age <= GetLockTimeout();
}

bool HDBRecord::IsLocked()
{
    if (!IsLockValid())
        return false;
    return FindUser(HTarget::GetProperty("EID")->GetDWord()) || !HTarget::GetProperty("SSID")->IsEmpty();
}

bool HDBRecord::IsLockOwner(const char* session)
{
    if (HObject* user = LoginUser())
        return IsSameUser(GetObject("Editor"), user);
    return IsLockValid() && IsSameSession(*HTarget::GetProperty("SSID"), session);
}

bool HDBRecord::IsLastLockOwner(const char* session)
{
    if (HObject* user = LoginUser())
        return IsSameUser(GetObject("LastLocker"), user);
    return IsSameSession(*GetProperty("LastSession"), session);
}

void HDBRecord::RequireWriteRight()
{
    RequireRecordRight(GetDatabaseIDOf(this), HDBBaseAccess::kWrite, this);
}

void HDBRecord::Lock(const char* session)
{
    RequireWriteRight();
    if (IsLocked())
        return;
    SetProperty("ETime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    if (HObject* user = LoginUser()) {
        SetProperty("EID", user->GetID());
        RemoveProperty("SSID");
    } else {
        RemoveProperty("EID");
        SetProperty("SSID", HValue().SetString(session ? session : ""));
    }
}

void HDBRecord::CheckEditLock(const char* session)
{
    RequireWriteRight();
    if (IsLocked()) {
        if (!IsLockOwner(session))
            HTHROW(HQVException, kLockedByOther);
    } else if (!IsLastLockOwner(session)) {
        HTHROW(HQVException, kLockLost);
    }
}

void HDBRecord::ReleaseEditLock(const char* session)
{
    RequireWriteRight();
    const bool locked = IsLocked();
    if ((locked && IsLockOwner(session)) || (!locked && IsLastLockOwner(session)))
        RemoveLock();
}

void HDBRecord::ForceReleaseEditLock(uint32_t did)
{
    // The database named must be the record's own, or its administrator
    // could free the locks of another database.
    if (did != 0 && did == GetDatabaseIDOf(this) && IsEditAllowedByDID(did, nullptr))
        RemoveLock();
}

void HDBRecord::RemoveLock()
{
    for (const char* name : {"ETime", "EID", "SSID"})
        RemoveProperty(name);
}
