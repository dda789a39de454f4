// "repairdb" of the database job: finds the broken indexes of the database
// application's databases and templates and repairs them through the
// application's own rebuilds. An index is broken when the loader's map check
// fails on it (a node or an entry's object that does not load, an object
// listed twice) or when it lists another number of entries than the
// database has records, which is what a rebuild stopped between two of its
// committed batches leaves. A database's indexes are rebuilt from its
// records; a template has none, so its broken indexes are emptied.
#include "QV/batch/HDatabaseBatchCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabase.h"

namespace {

constexpr int kNoSuchTemplate = 501;
constexpr int kNoTemplateStore = 502;
constexpr int kUnusableIndex = 1;

// The element ids of the catalogue's list in list order; none when the
// list is missing (nothing is made in the read-only catalogue).
std::vector<uint32_t> ElementIDs(HObject* db, const char* name)
{
    std::vector<uint32_t> ids;
    for (HObject* element : MembersOf(db ? db->GetObject(name) : nullptr))
        ids.push_back(element->GetID());
    return ids;
}

// The store files below the data directory's "db" folder that are not
// among the listed paths, in byte-wise order.
std::vector<std::string> UnlistedStoreFiles(const std::vector<std::string>& listedPaths, const char* dataDirectory)
{
    const std::string folder = std::string(dataDirectory) + "/db";
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && entry.path().extension() == ".dbmx")
            found.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> listed = listedPaths;
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> unlisted;
    std::set_difference(found.begin(), found.end(), listed.begin(), listed.end(), std::back_inserter(unlisted));
    return unlisted;
}

// Whether the catalogue says which store files are in use: its database
// list is there and is a list. The template list is made with the first
// template, so a missing one lists none; one that is no list says nothing.
bool IsCatalogueReadable(HObject* db)
{
    if (!db || !InterfaceOf<HCollection>(db->GetObject("Databases")))
        return false;
    HObject* templates = db->GetObject("Templates");
    return !templates || InterfaceOf<HCollection>(templates);
}

bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string StorePath(const char* dataDirectory, uint32_t id)
{
    return std::string(dataDirectory) + "/db/" + std::to_string(id) + ".dbmx";
}

// The id a store file's title names; 0 for a title that is no decimal id.
uint32_t IDOfStoreFile(const char* path)
{
    HBasicString<> title;
    GetFileTitle(path, title);
    const char* text = title.GetText() ? title.GetText() : "";
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || errno || text[0] == '-' || value > 0xFFFFFFFFull)
        return 0;
    return static_cast<uint32_t>(value);
}

HMap* MapChild(HObject* parent, const char* name)
{
    return parent ? InterfaceOf<HMap>(parent->GetObject(name)) : nullptr;
}

void EmptyMapChild(HObject* parent, const char* name)
{
    if (HMap* map = MapChild(parent, name))
        map->RemoveAll();
}

// The index checks of one inner object, on its own store.
class HIndexCheck {
public:
    explicit HIndexCheck(HObject* inner)
        : m_inner(inner), m_store(InterfaceOf<HPersist>(inner) ? InterfaceOf<HPersist>(inner)->GetStore() : nullptr),
          m_records(inner->GetObject("Records"))
    {
        if (!m_store)
            HTHROW(HToolsException, kUnusableIndex);
    }

    bool FailsMapCheck(HObject* map)
    {
        auto* stored = InterfaceOf<HPersist>(map);
        return stored && !m_loader.CheckMapObject(*m_store, stored->GetID());
    }
    // A template has no records, so there is nothing to count against.
    bool Miscounted(HObject* map) const
    {
        return m_records && map->GetProperty("Count")->GetInt() != m_records->GetProperty("Count")->GetInt();
    }
    bool IsBroken(HObject* map) { return map && InterfaceOf<HMap>(map) && (FailsMapCheck(map) || Miscounted(map)); }

    // Each creator's copies under the decimal id of an index already to be
    // rebuilt are rebuilt with it; any other broken copy breaks the creator
    // index as a whole.
    bool CreatorIndexBroken(const HBrokenIndexes& broken)
    {
        auto* creators = dynamic_cast<HDWordMap*>(m_inner->GetObject("CreatorIndex"));
        if (!creators)
            return false;
        bool found = false;
        const auto visitCreator = [&](HDWordItem* creatorItem) {
            if (found)
                return true;
            auto* entries = dynamic_cast<HStringMap*>(creatorItem->GetObject(m_store));
            if (!entries)
                return true;
            const bool sound = entries->VisitEntries([&](HStringItem* item) {
                if (found)
                    return true;
                HTarget* holder = InterfaceOf<HTarget>(item->GetObject(m_store));
                HObject* copy = holder ? holder->GetRelation("Index") : nullptr;
                if (!copy || !InterfaceOf<HMap>(copy) || !FailsMapCheck(copy))
                    return true;
                HValue key;
                item->GetKeyValue(key);
                const uint32_t id = key.GetDWord();
                if (id == 0 || (!Contains(broken.fieldIds, id) && !Contains(broken.compositeIds, id)))
                    found = true;
                return true;
            });
            if (!sound)
                HTHROW(HToolsException, kUnusableIndex);
            return true;
        };
        if (!creators->VisitEntries(visitCreator))
            HTHROW(HToolsException, kUnusableIndex);
        return found || !AreCreatorFieldIndexesComplete(m_inner);
    }

private:
    HObject* m_inner;
    HDatabase* m_store;
    HObject* m_records;
    HSQLiteDatabaseLoader m_loader;
};

// The process-wide open mode of the application's stores is write only
// while one repair runs.
class HWriteModeScope {
public:
    HWriteModeScope() : m_system(RunningQVSystem()) { m_system.SetDatabaseOpenMode(2); }
    ~HWriteModeScope() { m_system.SetDatabaseOpenMode(1); }
    HWriteModeScope(const HWriteModeScope&) = delete;
    HWriteModeScope& operator=(const HWriteModeScope&) = delete;

private:
    HQVSystem& m_system;
};

// What a failed repair leaves uncommitted goes with the store.
void DropStore(uint32_t id)
{
    try {
        RunningQVSystem().CloseDatabase(id);
    } catch (...) {
        // Nothing is open that could be closed.
    }
}

} // namespace

void HDatabaseBatchCommand::FindBrokenIndexes(HObject* inner, HBrokenIndexes& broken)
{
    broken = HBrokenIndexes();
    HIndexCheck check(inner);
    for (HObject* field : MembersOf(inner->GetObject("Fields"))) {
        HObject* index = field->GetObject("Index");
        if (index && InterfaceOf<HMap>(index) && (check.FailsMapCheck(index) || !IsFieldIndexComplete(inner, field)))
            broken.fieldIds.push_back(field->GetID());
    }
    auto* target = InterfaceOf<HTarget>(inner);
    for (HObject* definition : MembersOf(target ? target->GetRelation("CompositeIndexes") : nullptr)) {
        if (check.IsBroken(definition->GetObject("Index")))
            broken.compositeIds.push_back(definition->GetID());
    }
    broken.creatorIndexBroken = check.CreatorIndexBroken(broken);
    broken.whatsNewBroken = check.IsBroken(inner->GetObject("WhatsNew"));
}

int HDatabaseBatchCommand::RepairDatabase(uint32_t dbId)
{
    try {
        HBrokenIndexes broken;
        FindBrokenIndexes(GetDatabaseInner(dbId, 1), broken);
        RunningQVSystem().CloseDatabase(dbId);
        if (!broken.Any())
            return 1;
        const HWriteModeScope writing;
        try {
            // Each rebuild may commit and reload the store, so each takes
            // the inner object afresh.
            for (const uint32_t fid : broken.fieldIds) {
                LogMessage("Repair Field Index (%ld)", static_cast<long>(fid));
                RebuildFieldIndex(dbId, fid);
            }
            if (broken.creatorIndexBroken) {
                LogMessage("Repair Creator Index");
                RebuildCreatorIndex(dbId, 0);
            }
            for (const uint32_t id : broken.compositeIds) {
                LogMessage("Repair Composite Index (%ld)", static_cast<long>(id));
                RebuildCompositeIndex(dbId, id);
            }
            if (broken.whatsNewBroken) {
                LogMessage("Repair WhatsNew Index");
                RebuildWhatsNewIndex(dbId);
            }
            CommitAndCloseDatabase(dbId);
        } catch (...) {
            DropStore(dbId);
            throw;
        }
        return 1;
    } catch (const HException& e) {
        LogException(e, "Failed to Repair Database");
    } catch (...) {
        LogError(1, "Failed to Repair Database");
    }
    return 0;
}

int HDatabaseBatchCommand::RepairTemplate(uint32_t templateId)
{
    try {
        HDBTemplates* templates = FindTemplates();
        HDBTemplate* entry = templates ? templates->GetTemplate(templateId) : nullptr;
        if (!entry)
            HTHROW(HServerException, kNoSuchTemplate);
        HObject* inner = entry->GetInnerWithMode(1);
        if (!inner)
            HTHROW(HServerException, kNoTemplateStore);
        HBrokenIndexes broken;
        FindBrokenIndexes(inner, broken);
        entry->ResetInner();
        RunningQVSystem().CloseTemplateDatabase(templateId);
        if (!broken.Any())
            return 1;
        const HWriteModeScope writing;
        try {
            inner = entry->GetInnerWithMode(-1);
            HDatabase* store = InterfaceOf<HPersist>(inner)->GetStore();
            for (const uint32_t fid : broken.fieldIds) {
                LogMessage("Remove Field Index (%ld)", static_cast<long>(fid));
                EmptyMapChild(FindField(inner, fid), "Index");
            }
            if (broken.creatorIndexBroken) {
                LogMessage("Remove Creator Index");
                RemoveCreatorIndex(inner);
            }
            for (const uint32_t id : broken.compositeIds) {
                LogMessage("Remove Composite Index (%ld)", static_cast<long>(id));
                EmptyMapChild(store->LoadObject(id, nullptr, nullptr), "Index");
            }
            if (broken.whatsNewBroken && MapChild(inner, "WhatsNew")) {
                LogMessage("Remove WhatsNew Index");
                EmptyMapChild(inner, "WhatsNew");
            }
            entry->CommitInner();
        } catch (...) {
            entry->ResetInner();
            DropStore(templateId);
            throw;
        }
        return 1;
    } catch (const HException& e) {
        LogException(e, "Failed to Repair Template");
    } catch (...) {
        LogError(1, "Failed to Repair Template");
    }
    return 0;
}

void HDatabaseBatchCommand::MoveAsideUnlistedDatabaseFiles(const std::vector<std::string>& listedPaths,
                                                           const char* dataDirectory)
{
    const std::vector<std::string> unlisted = UnlistedStoreFiles(listedPaths, dataDirectory);
    for (const std::string& path : unlisted) {
        LogMessage("Rename Library File %s", path.c_str());
        // An older copy under the "-bak" name is kept: the next free
        // numbered name is taken instead.
        bool moved = MoveFile(path.c_str(), (path + "-bak").c_str(), true);
        for (int number = 1; !moved && number < 100 && FileExists(path.c_str()); ++number)
            moved = MoveFile(path.c_str(), (path + "-bak" + std::to_string(number)).c_str(), true);
        if (!moved)
            LogError(1, "Failed to rename %s", path.c_str());
    }
}

bool HDatabaseBatchCommand::RunRepair()
{
    const char* data = HSystem::GetInstance().GetDataDirectory();
    HObject* db = FindDBRoot();
    const std::vector<uint32_t> databases = ElementIDs(db, "Databases");
    const std::vector<uint32_t> templates = ElementIDs(db, "Templates");
    std::vector<uint32_t> repairDatabases;
    std::vector<uint32_t> repairTemplates;
    if (!m_databasePath.IsEmpty()) {
        const uint32_t id = IDOfStoreFile(m_databasePath.GetText());
        if (id != 0 && Contains(databases, id))
            repairDatabases.push_back(id);
        else if (id != 0 && Contains(templates, id))
            repairTemplates.push_back(id);
    } else {
        repairDatabases = databases;
        repairTemplates = templates;
        std::vector<std::string> listed;
        for (const auto* ids : {&databases, &templates}) {
            for (const uint32_t id : *ids)
                listed.push_back(StorePath(data, id));
        }
        // Without a readable catalogue every store file would look unlisted
        // and be moved aside, which takes every database away from its users.
        if (!IsCatalogueReadable(db) && !UnlistedStoreFiles(listed, data).empty()) {
            LogError(0, "The catalogue of databases cannot be read: no store file is moved, nothing is repaired.");
            return false;
        }
        MoveAsideUnlistedDatabaseFiles(listed, data);
    }
    bool repaired = true;
    for (const uint32_t id : repairDatabases) {
        WriteDetail("---");
        LogMessage("Repair Database %s", StorePath(data, id).c_str());
        if (RepairDatabase(id)) {
            LogMessage("Repair Database End");
        } else {
            LogError(0, "Repair Failed.");
            repaired = false;
        }
    }
    for (const uint32_t id : repairTemplates) {
        WriteDetail("---");
        LogMessage("Repair Template %s", StorePath(data, id).c_str());
        if (RepairTemplate(id)) {
            LogMessage("Repair Template End");
        } else {
            LogError(0, "Repair Failed.");
            repaired = false;
        }
    }
    // A repair that failed is reported as the job's failure once every
    // other one has run.
    return repaired;
}
