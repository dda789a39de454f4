// The gate's rules (see DBAccessRules.h).
#include "QVObject/db/access/DBAccessRules.h"

#include <map>
#include <memory>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A stored setting as the gate sees it. The gate's user is the logged-in
// one or, for a guest, null.
class StoredSetting : public HDBAccessSetting {
public:
    // Keeps a reference to the stored setting and owns nothing; answers are asked from the setting
    // at each call and not copied.
    explicit StoredSetting(HDBBaseAccess& access) : m_access(access) {}
    bool IsValid() override { return m_access.IsValid(); }
    bool IsDenied(uint32_t mask, HObject* user) override
    {
        // The gate passes an object or null, the setting expects an id, so a guest becomes id 0.
        // Any nonzero answer counts as denied.
        return m_access.IsDenied(mask, user ? user->GetID() : 0) != 0;
    }
    // Reads the stored mask itself through the base class, past the overrides that answer computed
    // names. A setting without "Creator" gives 0.
    uint32_t GetCreatorMask() override { return m_access.HTarget::GetProperty("Creator")->GetDWord(); }

private:
    HDBBaseAccess& m_access;
};

class StoredRules : public HDatabaseAccessRules {
public:
    bool DatabaseExists(uint32_t dbid) override { return FindDatabase(dbid) != nullptr; }
    bool IsDatabaseDeleted(uint32_t dbid) override
    {
        HDBDatabase* database = FindDatabase(dbid);
        // False for a database that does not exist, so this answer alone does not show that there
        // is one; DatabaseExists does.
        return database && IsDeleted(database);
    }
    HDBAccessSetting* FindParentFolderAccess(uint32_t dbid) override
    {
        HDBFolder* folder = GetDatabaseParentFolder(dbid);
        // Null both for a database without a parent folder and for a folder without an access
        // setting.
        return folder ? Setting(folder->GetObject("Access")) : nullptr;
    }
    HDBAccessSetting* FindDatabaseAccess(uint32_t dbid) override
    {
        // A plain lookup: asking about a database without the setting does not make one.
        return Setting(FindAccess(GetDatabaseInner(dbid, 0)));
    }
    // An older form of the setting is converted first, so that it is not
    // passed over.
    HDBAccessSetting* FindAdvancedAccess(uint32_t dbid) override
    {
        HObject* inner = GetDatabaseInner(dbid, 0);
        // Tested first because GetAdvancedAccess would make a missing setting, and a question from
        // the gate should not create anything.
        if (!inner->GetObject("AdvancedAccess"))
            return nullptr;
        return Setting(GetAdvancedAccess(inner));
    }
    bool IsEditAllowed(uint32_t dbid, HObject* user) override { return IsEditAllowedByDID(dbid, user) != 0; }
    bool IsRecordCreator(uint32_t dbid, uint32_t recordId, HObject* user) override
    {
        HDBRecord* record = FindRecordByNumber(GetDatabaseInner(dbid, 0), static_cast<int32_t>(recordId));
        // A missing record and a record without "UID" both give creator 0.
        const uint32_t creator = record ? record->GetProperty("UID")->GetDWord() : 0;
        // The test against 0 keeps a record without a creator from being taken as somebody's own;
        // a guest, passed as null, is the creator of none.
        return user && creator != 0 && creator == user->GetID();
    }
    // The setting of the built-in query over all records.
    bool IsAllRecordsReadDenied(uint32_t dbid, HObject* user) override
    {
        HDBAllAccess* all = FindAllAccessByDID(dbid);
        HDBAccessSetting* query = all ? Setting(all->GetObject("Query")) : nullptr;
        // Without "AllAccess" or its "Query" setting nothing is denied.
        return query && query->IsDenied(HDBBaseAccess::kRead, user);
    }
    bool IsRecordInUserQuery(uint32_t, uint32_t, HObject*) override { return false; }
    bool FindFolder(uint32_t folderId, HDBAccessSetting*& access) override
    {
        HObject* root = FindDBRoot();
        auto* folders = InterfaceOf<HCollection>(root ? root->GetObject("Folders") : nullptr);
        // The id is confirmed with ContainsID before GetByID is asked, and 0 is ruled out first. A
        // member that is not a folder counts as not found.
        auto* folder = folders && folderId != 0 && folders->ContainsID(folderId)
                           ? dynamic_cast<HDBFolder*>(folders->GetByID(folderId))
                           : nullptr;
        if (!folder)
            return false;
        // True with a null access means the folder exists but has no setting of its own. When the
        // folder is missing, access keeps the value the caller gave it.
        access = Setting(folder->GetObject("Access"));
        return true;
    }
    // The leading :: reaches the free function; the plain name would find this member. The user
    // argument goes unused, as the free function judges the logged-in user.
    bool CanCreateFolder(HObject*) override { return ::CanCreateFolder(); }
    bool CanCreateDatabase(HObject*) override { return ::CanCreateDatabase(); }

private:
    // The gate's view of a stored setting; null for an object that is none.
    HDBAccessSetting* Setting(HObject* object)
    {
        auto* access = dynamic_cast<HDBBaseAccess*>(object);
        if (!access)
            return nullptr;
        // One wrapper for each stored setting: the index operator adds an empty slot the first
        // time, filled just below. Asking again for the same setting returns the same pointer, and
        // adding others does not move it, since the map holds pointers.
        std::unique_ptr<StoredSetting>& setting = m_settings[access];
        if (!setting)
            setting = std::make_unique<StoredSetting>(*access);
        return setting.get();
    }

    std::map<HDBBaseAccess*, std::unique_ptr<StoredSetting>> m_settings;
};

} // namespace

HDatabaseAccessRules& GetDatabaseAccessRules()
{
    // Made on the first call and kept until the process ends, because the gate receives bare
    // pointers to wrappers that this object owns.
    static StoredRules rules;
    return rules;
}
