// Recipient rights (see DBRecipientRights.h).
#include "QVObject/db/notify/DBRecipientRights.h"

#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

bool IsSystemUser(uint32_t userID)
{
    HGeneralSystem* system = GetGeneralSystem();
    auto* users = system ? InterfaceOf<HCollection>(system->GetObject("Users")) : nullptr;
    return userID != 0 && users && users->ContainsID(userID);
}

bool AdministersDatabase(HDBDatabase* database, uint32_t userID)
{
    HObject* setting = database->HTarget::GetObject("EditAccess");
    if (!setting)
        return true;
    auto* access = dynamic_cast<HDBBaseAccess*>(setting);
    return access && access->IsValid() && !access->IsDeniedToUser(HDBBaseAccess::kAll, userID);
}

} // namespace

bool IsFieldReadableBy(HDBField* field, uint32_t userID)
{
    HDBAccess* access = FindAccess(field);
    return !access || !access->IsDeniedToUser(HDBBaseAccess::kRead, userID);
}

bool MayRecipientReadRecord(uint32_t did, HObject* record, uint32_t userID)
{
    HDBDatabase* database = FindDatabase(did);
    if (!record || !database || !IsSystemUser(userID))
        return false;
    if (AdministersDatabase(database, userID))
        return true;
    HObject* inner = GetDatabaseInner(did, 1);
    HDBAccess* access = FindAccess(inner);
    if (access && access->IsDeniedToUser(HDBBaseAccess::kRead, userID)) {
        const bool creatorKeeps = access->IsCreatorValid() && !access->IsDeniedForCreator(HDBBaseAccess::kRead);
        if (!creatorKeeps || record->GetProperty("UID")->GetDWord() != userID)
            return false;
    }
    HDBAllAccess* all = FindAllAccess(inner);
    auto* query = dynamic_cast<HDBBaseAccess*>(all ? all->GetObject("Query") : nullptr);
    return !query || !query->IsDeniedToUser(HDBBaseAccess::kRead, userID);
}

bool MayRecipientReadComments(uint32_t did, uint32_t userID)
{
    if (!FindDatabase(did) || !IsSystemUser(userID))
        return false;
    HObject* config = GetDatabaseInner(did, 1)->GetObject("RecordCommentConfig");
    if (!config)
        return false;
    HDBAccess* access = FindAccess(config);
    return !access || !access->IsDeniedToUser(HDBBaseAccess::kRead, userID);
}

std::vector<uint32_t> RecipientReadableFIDs(HDBNotificationCondition& condition, HObject* record, uint32_t userID)
{
    std::vector<uint32_t> readable;
    const uint32_t did = GetDatabaseIDOf(&condition);
    if (!MayRecipientReadRecord(did, record, userID))
        return readable;
    HObject* inner = GetDatabaseInnerOf(&condition);
    HVector* fids = InterfaceOf<HVector>(condition.HTarget::GetObject("FIDs"));
    for (int32_t i = 0; fids && i < fids->GetCount(); ++i) {
        const uint32_t fid = fids->GetAt(i)->GetDWord();
        HDBField* field = FindField(inner, fid);
        if (field && IsFieldReadableBy(field, userID))
            readable.push_back(fid);
    }
    return readable;
}

std::vector<HDBNotificationRecipient> CollectRecipients(HDBNotificationCondition& condition, HObject* record,
                                                        std::set<uint32_t>& seen, bool mention)
{
    std::vector<uint32_t> users;
    condition.CollectTargetUsers(GetDatabaseInnerOf(&condition), record, users, seen, mention);
    std::vector<HDBNotificationRecipient> recipients;
    const uint32_t did = GetDatabaseIDOf(&condition);
    for (uint32_t userID : users) {
        if (record && !MayRecipientReadRecord(did, record, userID))
            continue;
        HDBNotificationRecipient recipient;
        recipient.userID = userID;
        if (record)
            recipient.fids = RecipientReadableFIDs(condition, record, userID);
        recipients.push_back(std::move(recipient));
    }
    return recipients;
}
