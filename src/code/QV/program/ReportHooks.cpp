// The reports' bindings (see ReportHooks.h). File objects of older
// versions do not name their report; those are found by one walk over the
// reports, kept while the store makes no new object.
#include "QV/program/ReportHooks.h"

#include <unordered_map>

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportSchedule.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The form, its item list, one of its items, or one of its fixed items.
bool IsFormObject(HObject* object)
{
    HObject* form = GetReportRoot()->GetObject("Form");
    if (!form || !object)
        return false;
    HObject* items = form->GetObject("Items");
    auto* list = InterfaceOf<HCollection>(items);
    return object == form || object == items || (list && list->GetByID(object->GetID()) == object) ||
           form->GetObject("Partner") == object || form->GetObject("Time") == object;
}

void NoteFiles(std::unordered_map<uint32_t, uint32_t>& owners, HObject* list, uint32_t reportID)
{
    auto* files = InterfaceOf<HCollection>(list);
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();)
        owners[it->GetNext()->GetID()] = reportID;
}

// File entry id to report id for every file of every report: its "Files",
// its comments' "AttachFiles" and the one file an older comment names by
// its own id.
std::unordered_map<uint32_t, uint32_t> WalkFileOwners()
{
    std::unordered_map<uint32_t, uint32_t> owners;
    auto* reports = InterfaceOf<HCollection>(GetReports());
    for (HIterator* walk = reports->GetIterator(); walk->HasNext();) {
        HObject* report = walk->GetNext();
        NoteFiles(owners, report->GetObject("Files"), report->GetID());
        auto* comments = InterfaceOf<HCollection>(report->GetObject("Comments"));
        for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* comment = it->GetNext();
            NoteFiles(owners, comment->GetObject("AttachFiles"), report->GetID());
            if (!comment->GetProperty("FileName")->IsEmpty())
                owners[comment->GetID()] = report->GetID();
        }
    }
    return owners;
}

// The report of a file entry that does not name it, from the walk; 0 when
// no report holds the entry.
uint32_t WalkedFileOwner(HDatabase* store, uint32_t entryID)
{
    static HDatabase* walkedStore = nullptr;
    static uint32_t walkedLastID = 0;
    static std::unordered_map<uint32_t, uint32_t> owners;
    if (store != walkedStore || store->GetLastID() != walkedLastID) {
        owners = WalkFileOwners();
        walkedStore = store;
        walkedLastID = store->GetLastID();
    }
    auto found = owners.find(entryID);
    return found == owners.end() ? 0 : found->second;
}

// The report whose file the entry of the "Report" store is: by the entry's
// "RID", else by the walk; null when none.
HReport* FileOwner(uint32_t entryID)
{
    HDatabase* store = GetReportRoot()->GetStore();
    int found = 0;
    HObject* entry = store ? store->LoadObject(entryID, nullptr, &found) : nullptr;
    if (!entry || dynamic_cast<HReport*>(entry))
        return nullptr;
    const uint32_t reportID = entry->GetProperty("RID")->IsEmpty() ? WalkedFileOwner(store, entryID)
                                                                    : entry->GetProperty("RID")->GetDWord();
    return FindReport(reportID);
}

}  // namespace

bool OpenReportStoreForWriting()
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(GetGeneralSystem());
    return system && system->SetStoreMode("Report", HQVDataSystemLayer::kWriteMode) == 1;
}

bool MayReadReportObject(HObject* object, uint32_t)
{
    if (auto* report = dynamic_cast<HReport*>(object))
        return !report->GetProperty("Readable")->IsEmpty();
    return IsFormObject(object) || GetGeneralSystem()->IsAdmin();
}

bool MayReadReportFile(const std::vector<std::string>& path)
{
    const uint32_t entryID = StoredFileEntryID(path);
    HReport* owner = entryID != 0 && GetGeneralSystem()->GetObject("Report") ? FileOwner(entryID) : nullptr;
    if (owner)
        return !owner->GetProperty("Readable")->IsEmpty();
    return GetGeneralSystem()->IsAdmin();
}

void InstallReportHooks()
{
    SetStoredObjectReadRule("Report", &MayReadReportObject);
    SetStoredFileReadRule("Report", &MayReadReportFile);
    HEventChangeHooks hooks = GetEventChangeHooks();
    hooks.reportLosesEvent = &SetNoEvent;
    SetEventChangeHooks(hooks);
    SetReportStoreOpener(&OpenReportStoreForWriting);
}
