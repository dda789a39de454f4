// Access checks on stored objects (see DBAccessChecks.h).
#include "QVObject/db/access/DBAccessChecks.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Answers whether an object may be used in a given way, by looking up its access settings and
// asking them about a mask of rights. An object for which no settings are found passes the general
// checks but fails the creator checks. The record checks build on both and also admit whoever may
// edit the database, while RequireDatabaseDesignRight throws instead of answering.
bool IsAllowed(HObject* object, uint32_t mask)
{
    HDBAccess* access = FindAccess(object);
    return !access || access->IsDenied(mask) == 0;
}

bool IsAllowedToCreator(HObject* object, uint32_t mask)
{
    HDBAccess* access = FindAccess(object);
    return access && access->IsDeniedForCreator(mask) == 0;
}

bool CanCreate(uint32_t mask)
{
    HObject* root = FindDBRoot();
    HObject* system = root ? root->GetObject("System") : nullptr;
    if (!system)
        return true;
    // When found, these settings decide alone; the login test below is not reached.
    if (HDBCreateAccess* access = FindCreateAccess(system))
        return access->IsDenied(mask) == 0;
    // Without them a logged-in user may create, and others only while "CreateAccess" is 0.
    return GetGeneralSystem()->IsLoggedIn() || system->GetProperty("CreateAccess")->GetInt() == 0;
}

} // namespace

bool IsObjectReadable(HObject* object)
{
    return IsAllowed(object, HDBBaseAccess::kRead);
}

bool IsObjectWritable(HObject* object)
{
    return IsAllowed(object, HDBBaseAccess::kWrite);
}

bool IsObjectDeletable(HObject* object)
{
    return IsAllowed(object, HDBBaseAccess::kDelete);
}

bool IsObjectFullyAllowed(HObject* object)
{
    return IsAllowed(object, HDBBaseAccess::kAll);
}

bool IsReadableByCreator(HObject* object)
{
    return IsAllowedToCreator(object, HDBBaseAccess::kRead);
}

bool IsWritableByCreator(HObject* object)
{
    return IsAllowedToCreator(object, HDBBaseAccess::kWrite);
}

bool IsDeletableByCreator(HObject* object)
{
    return IsAllowedToCreator(object, HDBBaseAccess::kDelete);
}

bool CanReadRecords(uint32_t did, HObject* object, bool creatorOnly)
{
    if (IsObjectReadable(object) || IsEditAllowedByDID(did, nullptr))
        return true;
    // Reached only when both tests above failed; the creator's right then counts solely for
    // callers that pass creatorOnly.
    return creatorOnly && IsReadableByCreator(object);
}

bool CanReadRecordsOf(HObject* object, bool creatorOnly)
{
    return CanReadRecords(GetDatabaseIDOf(object), object, creatorOnly);
}

bool CanReadRecordsByDID(uint32_t did, bool creatorOnly)
{
    return CanReadRecords(did, GetDatabaseInner(did, 0), creatorOnly);
}

bool CanCreateFolder()
{
    return CanCreate(HDBCreateAccess::kCreateFolder);
}

bool CanCreateDatabase()
{
    return CanCreate(HDBCreateAccess::kCreateDatabase);
}

void RequireDatabaseDesignRight(uint32_t did)
{
    if (IsEditAllowedByDID(did, nullptr))
        return;
    HGeneralSystem* system = GetGeneralSystem();
    // 10103 is for a logged-in user who lacks the right; 10102 also covers the case of no system
    // object.
    HTHROW(HServerException, system && system->IsLoggedIn() ? 10103 : 10102);
}
