// Record rights (see HDBRecordRights.h).
#include "QVObject/db/access/HDBRecordRights.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Settles a right in two stages: the constructor fixes a mode for the whole database and, where
// reading is limited, gathers the condition sets of the saved queries; Allows then tests single
// records against both. The sets come from the factory given to SetDBConditionFactory, so it has
// to be registered before a rights object is built. The mode starts as kAll, so a database without
// an access setting denies nothing at the first stage.
HDBConditionFactory*& Factory()
{
    static HDBConditionFactory* factory = nullptr;
    return factory;
}


bool IsOwnRecord(HObject* record)
{
    HGeneralSystem* system = GetGeneralSystem();
    if (!record || !system->IsLoggedIn() || !system->GetLoginUser())
        return false;
    const uint32_t creator = record->GetProperty("UID")->GetDWord();
    // A "UID" of 0 names no creator, so such a record is nobody's own.
    return creator != 0 && creator == system->GetLoginUser()->GetID();
}

// The condition sets of the database's saved queries that the user may use.
void CollectQuerySets(uint32_t did, std::vector<std::unique_ptr<HDBConditionSet>>& sets)
{
    HDBConditionFactory* factory = GetDBConditionFactory();
    auto* queries = InterfaceOf<HCollection>(GetDatabaseInner(did, 1)->GetObject("Queries"));
    if (!factory || !queries)
        return;
    for (HIterator* walk = queries->GetIterator(); walk->HasNext();) {
        HObject* query = walk->GetNext();
        if (query && !factory->IsQueryDenied(query)) {
            if (std::unique_ptr<HDBConditionSet> set = factory->CreateFromSearchDraft(query, did, 1))
                sets.push_back(std::move(set));
        }
    }
}

} // namespace

int RecordRightRefusalCode(uint32_t right)
{
    switch (right) {
    case HDBBaseAccess::kRead:
        return 13722;
    case HDBBaseAccess::kWrite:
        return 13723;
    case HDBBaseAccess::kCreate:
        return 13724;
    // Whatever is not exactly 1, 2 or 4 ends here, a combined mask such as 3 included.
    default:
        return 13725;
    }
}

HDBConditionFactory* GetDBConditionFactory()
{
    return Factory();
}

void SetDBConditionFactory(HDBConditionFactory* factory)
{
    Factory() = factory;
}

HDBRecordRights::HDBRecordRights(uint32_t did, uint32_t right)
{
    m_administers = IsEditAllowedByDID(did, nullptr) != 0;
    HDBAccess* access = FindAccess(GetDatabaseInner(did, 1));
    // Administering lifts a denial of reading only: with read and write both denied, an
    // administrator keeps kAll for right 1 but goes on to the creator test for right 2.
    const bool denied = access && access->IsDenied(right) && !(right == HDBBaseAccess::kRead && m_administers);
    if (denied) {
        const bool creatorKeeps = access->IsCreatorValid() && !access->IsDeniedForCreator(right);
        // A guest cannot be recognised as a creator and so gets kNone even where "Creator" keeps
        // the right.
        m_mode = creatorKeeps && GetGeneralSystem()->IsLoggedIn() ? kCreatorOnly : kNone;
    }
    // The limit to queries is one on existing records, which a new record is not.
    if (m_administers || m_mode == kNone || right == HDBBaseAccess::kCreate)
        return;
    HDBAllAccess* all = FindAllAccessByDID(did);
    auto* query = dynamic_cast<HDBBaseAccess*>(all ? all->GetObject("Query") : nullptr);
    // Reading is asked here whatever the right is, so a user held to saved queries can also write
    // or delete only records that match one of them.
    m_readLimited = query && query->IsDenied(HDBBaseAccess::kRead);
    if (m_readLimited)
        CollectQuerySets(did, m_querySets);
}

bool HDBRecordRights::Allows(HObject* record) const
{
    if (m_mode == kNone || (m_mode == kCreatorOnly && !IsOwnRecord(record)))
        return false;
    if (!LimitsToQueries())
        return true;
    // The sets are alternatives, so one match is enough; with no set at all, every record is
    // refused.
    for (const std::unique_ptr<HDBConditionSet>& set : m_querySets) {
        if (set->Matches(record))
            return true;
    }
    return false;
}

void RequireRecordRight(uint32_t did, uint32_t right, HObject* record)
{
    const HDBRecordRights rights(did, right);
    // A null record must not reach Allows, where kCreatorOnly would refuse it. If only creators
    // keep writing, null passes, while a record made by someone else raises 13723.
    if (record ? !rights.Allows(record) : !rights.AllowsDatabase())
        HTHROW(HQVException, RecordRightRefusalCode(right));
}
