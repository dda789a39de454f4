// The report drafts (see ReportDrafts.h). The draft lists are value lists
// of ids; users count when the system knows them, companies when the
// address book lets the acting user read them.
#include "QVObject/report/ReportDrafts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HTime.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNoDraft = 101;
constexpr int kNotFound = 501;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;
constexpr int kNoEvent = 16720;
constexpr int kEventNotReadable = 16721;
constexpr int kEventHasReport = 16722;

// The stored files of drafts lie in this folder under the user's id and the id of the file object,
// so both ids are needed to remove, copy or move one.
constexpr const char* kPersonalFolder = "Personal";

// For filling a list. ClearDraftObject goes by GetObject instead and tests for null, as it has
// nothing to do for a list that is not there.
HVector* List(HObject* draft, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(draft, name, IFACE_VECTOR, "Items"));
}

// Gives a copy of the ids, so the list itself may be changed while a caller walks through them.
std::vector<uint32_t> ListIDs(HObject* draft, const char* name)
{
    return GetVectorIds(draft->GetObject(name));
}

// Keeps each id at most once in the draft lists; an id that is already there keeps its place.
void AddOnce(HVector* list, uint32_t id)
{
    if (!VectorHoldsId(list, id))
        list->Add(IdValue(id));
}

HCollection* Files(HObject* draft)
{
    return InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
}

// The users of a readable company; false for another company or one
// without a users list.
bool CompanyUsers(uint32_t companyID, std::vector<uint32_t>& ids)
{
    const auto& hooks = GetAddressCompanyHooks();
    // The company is tested first, so the hook is not asked about one the acting user may not
    // read.
    return IsExistingCompany(companyID) && hooks.companyUsers && hooks.companyUsers(companyID, ids);
}

// An empty value is not stored but drops the property, so what the target held before cannot
// outlive a copy from a source without it.
void SetOrRemove(HObject* target, const char* name, const HValue& value)
{
    if (value.IsEmpty())
        target->RemoveProperty(name);
    else
        target->SetProperty(name, value);
}

void CopyProperty(HObject* source, HObject* target, const char* name)
{
    SetOrRemove(target, name, *source->GetProperty(name));
}

// Partner, date and times from the source, leaving out the fixed items that
// are switched off.
void CopyDateAndPartner(HObject* source, HObject* target)
{
    // Removing matters as much as copying: a target filled while the item was on would otherwise
    // keep its old partner. The times are treated alike; the date has no switch.
    if (IsPartnerOff())
        target->RemoveProperty("Partner");
    else
        CopyProperty(source, target, "Partner");
    CopyProperty(source, target, "SetDate");
    for (const char* name : {"SetTime", "EndTime"}) {
        if (IsTimeOff())
            target->RemoveProperty(name);
        else
            CopyProperty(source, target, name);
    }
}

// A new file object of the draft, stamped with the request time.
HObject* NewDraftFile(HObject* draft, const HValue& fileName, int64_t size)
{
    HPersist* file = CreateObjectByClassName("Object", draft);
    if (!Files(draft)->AddTail(file))
        HTHROW(HServerException, kNoDraft);
    file->SetProperty("TimeStamp", static_cast<time_t>(GetGeneralSystem()->GetRequestTime()));
    file->SetProperty("FileName", fileName);
    file->SetProperty("Size", static_cast<int>(size));
    return file;
}

// The draft's file of the item: the file object its value names, or null.
HObject* ItemFile(HRecord* draft, uint32_t itemID)
{
    auto* files = InterfaceOf<HCollection>(draft->GetObject("Files"));
    // A file item's value is no file name but the id of an object in the draft's "Files"; 0 stands
    // for no file.
    const uint32_t fileID = draft->GetValue(itemID)->GetDWord();
    return files && fileID != 0 ? files->GetByID(fileID) : nullptr;
}

// The item's file, if any, is dropped and its stored file queued for
// removal; the item keeps no value.
void RemoveItemFile(HRecord* draft, uint32_t itemID)
{
    if (HObject* file = ItemFile(draft, itemID)) {
        // The stored file is queued while the object still exists, as its id is part of the path.
        // Taking the object out of "Files" comes after.
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kPersonalFolder, LoginUserID(), file->GetID());
        Files(draft)->RemoveByID(file->GetID());
    }
    draft->RemoveValue(itemID);
}

HRecord* DraftRecord(HObject* draft)
{
    auto* record = InterfaceOf<HRecord>(draft);
    if (!record)
        HTHROW(HServerException, kNotFound);
    return record;
}

// Collects the items in the form's own order, switched-off ones included; the callers decide what
// to do with those.
std::vector<HObject*> FormItems()
{
    std::vector<HObject*> items;
    auto* list = InterfaceOf<HCollection>(GetFormItems());
    for (HIterator* it = list->GetIterator(); it->HasNext();)
        items.push_back(it->GetNext());
    return items;
}

void SetFormDefaults(HRecord* draft)
{
    for (HObject* item : FormItems()) {
        const HValue* value = item->GetProperty("Default");
        // Replaces a value the draft already has, so this belongs to the setting up of a draft
        // that was just cleared.
        if (IsFormItemOn(item) && !value->IsEmpty())
            draft->SetValue(item->GetID(), *value);
    }
}

HCollection* SavedDrafts()
{
    return InterfaceOf<HCollection>(
        GetChildObject(GetPersonalReport(), "DraftReports", IFACE_COLLECTION, "TreeSet"));
}

// Used for a first save and for each later one, so "CTime" too is the time of the last save.
void StampSavedDraft(HObject* saved)
{
    HObject* user = RequireLoginUser();
    const HValue* name = user->GetProperty("Name");
    const auto now = static_cast<time_t>(GetGeneralSystem()->GetRequestTime());
    saved->SetProperty("Creator", *name);
    saved->SetProperty("Modifier", *name);
    saved->SetProperty("UID", user->GetID());
    saved->SetProperty("MID", user->GetID());
    saved->SetProperty("CTime", now);
    saved->SetProperty("MTime", now);
    saved->SetProperty("DraftReport", 1);
}

bool IsTimeText(const HValue& value, bool& valid)
{
    const HTime* time = value.GetTime();
    valid = time->IsValid();
    // No time at all passes as well as a valid one; valid tells the two apart. Anything else is a
    // bad time.
    return *time == HTime::None() || valid;
}

void CheckTimes(HObject* draft)
{
    bool startValid = false;
    bool endValid = false;
    if (!IsTimeText(*draft->GetProperty("SetTime"), startValid) ||
        !IsTimeText(*draft->GetProperty("EndTime"), endValid))
        HTHROW(HServerException, kBadTime);
    // Compared only when both are given. A start of 10:00 with an end of 9:00 is refused, while
    // 9:00 to 9:00 passes, as Compare then gives 0.
    if (startValid && endValid &&
        draft->GetProperty("SetTime")->GetTime()->Compare(*draft->GetProperty("EndTime")->GetTime()) > 0)
        HTHROW(HServerException, kBadTime);
    // One of the two is enough where a time is required.
    if (IsTimeRequired() && !startValid && !endValid)
        HTHROW(HServerException, kMissingValue);
}

}  // namespace

HListedEvent ListedEventOn(HSharedCalendarMap* map, const HValue& date, uint32_t eventID)
{
    // The event is read only when the calendar has it on that date. Otherwise the result is a
    // default one, and the callers test its event for null.
    return FindCalendarItem(map, date, eventID) ? ReadListedEvent(map, date, eventID) : HListedEvent{};
}

// Returns an event that is never null, or throws. With readable false the acting user's right to
// read it is not looked at, which EntryDraftReport uses when saving a draft.
HObject* RequireEventWithoutReport(uint32_t eventID, const HValue& date, bool readable)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HObject* event = ListedEventOn(map, date, eventID).event;
    if (!event)
        HTHROW(HQVException, kNoEvent);
    if (readable && !map->CanReadEvent(event))
        HTHROW(HQVException, kEventNotReadable);
    if (!event->GetProperty("ReportID")->IsEmpty())
        HTHROW(HQVException, kEventHasReport);
    return event;
}

HObject* FindReadableCompany(uint32_t companyID)
{
    const auto& hooks = GetAddressCompanyHooks();
    // Id 0 is no company, which also sorts out report entries that have just a name. Without the
    // hook no company counts as readable.
    if (companyID == 0 || !hooks.getCompanyAndBook)
        return nullptr;
    uint32_t bookID = 0;
    int readable = 1;
    HObject* company = hooks.getCompanyAndBook(companyID, bookID, readable);
    return readable ? company : nullptr;
}

// "Existing" means readable for the acting user: a company that is there but closed to the user
// counts as missing, and the draft lists drop it.
bool IsExistingCompany(uint32_t companyID)
{
    return FindReadableCompany(companyID) != nullptr;
}

// The working draft belongs to the draft object of the current user, so the functions here reach
// the same draft without passing it along. A login is needed first.
HObject* GetDraft()
{
    RequireLoginUser();
    HObject* owner = GetGeneralSystem()->GetDraftObject(false);
    if (!owner)
        HTHROW(HServerException, kNoDraft);
    return GetChildObject(owner, "ReportDraft", IFACE_RECORD, HReport::kClassName);
}

void ClearDraftObject(HObject* draft)
{
    HRecord* record = DraftRecord(draft);
    if (auto* files = InterfaceOf<HCollection>(draft->GetObject("Files"))) {
        HFileActions& actions = GetGeneralSystem()->GetFileActions();
        // The stored files are queued before the list is emptied, since their ids are known only
        // from the file objects.
        for (HIterator* it = files->GetIterator(); it->HasNext();)
            RemoveAttachedFile(actions, kPersonalFolder, LoginUserID(), it->GetNext()->GetID());
        files->RemoveAll();
    }
    for (const char* name : {"Companies", "Members", "Notify"}) {
        if (auto* list = InterfaceOf<HVector>(draft->GetObject(name)))
            list->RemoveAll();
    }
    // Two of these steer later calls. Without "Modify", SetDraft fills the notify list itself;
    // without "rDID", EntryDraftReport accepts the draft as a new one.
    for (const char* name : {"Group", "Subject", "Partner", "SetDate", "SetTime", "EndTime", "Private", "Modify",
                             "CGID", "EID", "Date", "rDID", "SimpleReplyName"})
        draft->RemoveProperty(name);
    record->RemoveAllValues();
}

void ClearDraft()
{
    ClearDraftObject(GetDraft());
}

void AddCompanyUsersToNotify(HVector* notify, uint32_t companyID)
{
    std::vector<uint32_t> users;
    if (!CompanyUsers(companyID, users))
        return;
    const uint32_t self = LoginUserID();
    for (uint32_t user : users) {
        // The acting user is not notified about the own report, even as a user of the company.
        if (user != self)
            AddOnce(notify, user);
    }
}

void InitNewDraft(uint32_t companyID)
{
    ClearDraft();
    HRecord* draft = DraftRecord(GetDraft());
    if (companyID != 0) {
        AddOnce(List(draft, "Companies"), companyID);
        AddCompanyUsersToNotify(List(draft, "Notify"), companyID);
    }
    // The acting user starts as a member but is not put on the notify list.
    AddOnce(List(draft, "Members"), RequireLoginUserID());
    draft->SetProperty("SetDate", GetRequestDate());
    SetFormDefaults(draft);
}

void InitDraftFromReport(uint32_t reportID, bool allItems)
{
    HReport* report = FindReport(reportID);
    // An unreadable report gives nothing of itself away, not even its files.
    if (!report || report->GetProperty("Readable")->IsEmpty()) {
        // A missing and an unreadable report both end in a plain new draft, so the caller cannot
        // tell them apart.
        InitNewDraft(0);
        return;
    }
    ClearDraft();
    HRecord* draft = DraftRecord(GetDraft());
    const uint32_t self = RequireLoginUserID();
    CopyProperty(report, draft, "Subject");
    HVector* companies = List(draft, "Companies");
    if (auto* entries = InterfaceOf<HCollection>(report->GetObject("Companies"))) {
        for (HIterator* it = entries->GetIterator(); it->HasNext();) {
            const uint32_t id = it->GetNext()->GetProperty("CID")->GetDWord();
            // An entry with a name but no company has "CID" 0 and is left out here, as are
            // companies the acting user may not read.
            if (IsExistingCompany(id))
                AddOnce(companies, id);
        }
    }
    HVector* members = List(draft, "Members");
    if (auto* entries = InterfaceOf<HCollection>(report->GetObject("Members"))) {
        for (HIterator* it = entries->GetIterator(); it->HasNext();) {
            const uint32_t id = it->GetNext()->GetProperty("UID")->GetDWord();
            if (IsExistingUser(id))
                AddOnce(members, id);
        }
    }
    CopyDateAndPartner(report, draft);
    auto* reportFiles = InterfaceOf<HCollection>(report->GetObject("Files"));
    for (HObject* item : FormItems()) {
        const uint32_t id = item->GetID();
        // Items switched off since the report was written are carried over only when allItems is
        // set.
        if (!allItems && !IsFormItemOn(item))
            continue;
        if (!IsFileFormItem(item)) {
            if (report->HasValue(id))
                draft->SetValue(id, *report->GetValue(id));
            continue;
        }
        const uint32_t fileID = report->GetValue(id)->GetDWord();
        HObject* file = reportFiles && fileID != 0 ? reportFiles->GetByID(fileID) : nullptr;
        if (!file)
            continue;
        HObject* copy = NewDraftFile(draft, *file->GetProperty("FileName"), GetStoredFileSize("Report", fileID, 0));
        // The report keeps its own file; the draft gets a copy under a new id. If the report's
        // value is 7 and the new object has id 3, the draft's value becomes 3.
        QueueStoredFileCopy(GetGeneralSystem()->GetFileActions(), "Report", fileID, 0, kPersonalFolder, self,
                            copy->GetID());
        draft->SetValue(id, IdValue(copy->GetID()));
    }
    HVector* notify = List(draft, "Notify");
    for (uint32_t id : ListIDs(report, "Notify")) {
        if (IsExistingUser(id))
            AddOnce(notify, id);
    }
    // The notify list now comes from the report, and this mark keeps SetDraft from building it
    // anew out of members and companies.
    draft->SetProperty("Modify", 1);
    for (const char* name : {"Private", "DisableSimpleReply", "SimpleReplyName"})
        CopyProperty(report, draft, name);
    // The group goes along only when the acting user is the one in the report's "UID".
    if (report->GetProperty("UID")->GetDWord() == self)
        CopyProperty(report, draft, "Group");
}

void InitDraftFromEvent(uint32_t eventID, const HDate& date)
{
    ClearDraft();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HValue day;
    day.SetDate(date);
    const HListedEvent listed = ListedEventOn(map, day, eventID);
    HObject* event = listed.event;
    // An event that is not on this date and one that may not be read are treated alike and give a
    // plain new draft.
    if (!event || !map->CanReadEvent(event)) {
        InitNewDraft(0);
        return;
    }
    HRecord* draft = DraftRecord(GetDraft());
    // A regular event takes the day that was asked for; other events take the date of their own
    // start, which may be an earlier day.
    if (listed.regular) {
        draft->SetProperty("SetDate", date);
        draft->SetProperty("SetTime", listed.start.time);
        draft->SetProperty("EndTime", listed.end.time);
    } else {
        draft->SetProperty("SetDate", listed.start.date);
        if (!IsTimeOff()) {
            draft->SetProperty("SetTime", listed.start.time);
            // An event from 22:00 to 02:00 of the next day gives a start but no end. With both on
            // one date, CheckTimes would find the end before the start and refuse the draft.
            if (listed.end.date == listed.start.date)
                draft->SetProperty("EndTime", listed.end.time);
        }
    }
    HVector* notify = List(draft, "Notify");
    notify->RemoveAll();
    const uint32_t companyID = event->GetProperty("CompanyID")->GetDWord();
    if (IsExistingCompany(companyID)) {
        AddOnce(List(draft, "Companies"), companyID);
        AddCompanyUsersToNotify(notify, companyID);
    }
    HVector* members = List(draft, "Members");
    const uint32_t self = RequireLoginUserID();
    // The acting user becomes a member only if the event lists them, unlike in InitNewDraft, and
    // is again left off the notify list.
    for (uint32_t id : GetVectorIds(event->GetObject("Users"))) {
        if (!IsExistingUser(id) || VectorHoldsId(members, id))
            continue;
        members->Add(IdValue(id));
        if (id != self)
            AddOnce(notify, id);
    }
    SetFormDefaults(draft);
    CopyProperty(event, draft, "Private");
    draft->SetProperty("EID", eventID);
    // The date the event was looked up by, which may differ from "SetDate". EntryDraftReport needs
    // just this one to find the event again.
    draft->SetProperty("Date", date);
}

HObject* FindSavedDraft(uint32_t savedID)
{
    HCollection* saved = SavedDrafts();
    return savedID != 0 && saved ? saved->GetByID(savedID) : nullptr;
}

void LoadSavedDraft(uint32_t savedID, bool remember)
{
    HObject* saved = FindSavedDraft(savedID);
    // Tested before the working draft is cleared, so a wrong id costs the user nothing.
    if (!saved)
        HTHROW(HServerException, kNotFound);
    HObject* draft = GetDraft();
    ClearDraftObject(draft);
    CopyDraft(saved, draft, true);
    // Must follow ClearDraftObject, which removes it. The id ties the working draft to the saved
    // one: ModifyDraftReport asks for it, and EntryDraftReport refuses a draft that has it.
    if (remember)
        draft->SetProperty("rDID", savedID);
}

// Makes the target match the source for the switched-on items. With keep the source holds on to
// its files; without it they are moved and the source loses them. Users and companies that no
// longer count are dropped on the way.
void CopyDraft(HObject* source, HObject* target, bool keep)
{
    HRecord* from = DraftRecord(source);
    HRecord* to = DraftRecord(target);
    const uint32_t self = RequireLoginUserID();
    CopyProperty(from, to, "Subject");
    CopyDateAndPartner(from, to);
    for (const char* name : {"Members", "Notify"}) {
        HVector* list = List(to, name);
        list->RemoveAll();
        for (uint32_t id : ListIDs(from, name)) {
            if (IsExistingUser(id))
                AddOnce(list, id);
        }
    }
    HVector* companies = List(to, "Companies");
    companies->RemoveAll();
    for (uint32_t id : ListIDs(from, "Companies")) {
        if (IsExistingCompany(id))
            AddOnce(companies, id);
    }
    to->SetProperty("Modify", 1);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    HCollection* targetFiles = Files(to);
    // The target's old files go before the new ones are added, as the two could not be told apart
    // in the list afterwards.
    for (HIterator* it = targetFiles->GetIterator(); it->HasNext();)
        RemoveAttachedFile(actions, kPersonalFolder, self, it->GetNext()->GetID());
    targetFiles->RemoveAll();
    for (HObject* item : FormItems()) {
        const uint32_t id = item->GetID();
        if (!IsFormItemOn(item))
            continue;
        if (!IsFileFormItem(item)) {
            if (from->HasValue(id))
                to->SetValue(id, *from->GetValue(id));
            else
                to->RemoveValue(id);
            continue;
        }
        // The old value named a file that has just been removed, so it must go even when the
        // source has no file to put in its place.
        to->RemoveValue(id);
        HObject* file = ItemFile(from, id);
        if (!file)
            continue;
        // The file object's own "Size": a file uploaded in this request is
        // not stored yet and could not be measured.
        HObject* copy = NewDraftFile(to, *file->GetProperty("FileName"), file->GetProperty("Size")->GetInt());
        (keep ? QueueStoredFileCopy : QueueStoredFileMove)(actions, kPersonalFolder, self, file->GetID(),
                                                           kPersonalFolder, self, copy->GetID());
        to->SetValue(id, IdValue(copy->GetID()));
        // The stored file now belongs to the target. If the object stayed in the source, clearing
        // the source would queue a removal for a file that was moved away. It goes last because
        // its id and properties are read above.
        if (!keep)
            Files(from)->RemoveByID(file->GetID());
    }
    for (const char* name : {"Group", "CGID", "Private", "DisableSimpleReply", "SimpleReplyName"})
        CopyProperty(from, to, name);
    // "NoEvent" in the source cuts the tie to the event in the target; otherwise both properties
    // are copied together.
    if (from->GetProperty("NoEvent")->IsEmpty()) {
        CopyProperty(from, to, "EID");
        CopyProperty(from, to, "Date");
    } else {
        to->RemoveProperty("EID");
        to->RemoveProperty("Date");
    }
}

void SetDraft(const char* subject, const char* partner, const HValue& date, const HValue& start,
              const HValue& end, const HProperties& arguments, std::span<HUploadedFile* const> uploads)
{
    HRecord* draft = DraftRecord(GetDraft());
    const uint32_t self = RequireLoginUserID();
    draft->SetProperty("Subject", subject);
    if (!IsPartnerOff())
        draft->SetProperty("Partner", partner);
    draft->SetProperty("SetDate", date);
    if (!IsTimeOff()) {
        draft->SetProperty("SetTime", start);
        draft->SetProperty("EndTime", end);
    }
    // Without "Modify" the notify list is built anew from members and companies: members 5 and 8
    // set by user 5 give just 8. With it, the list stays as it was chosen.
    const bool fillNotify = draft->GetProperty("Modify")->IsEmpty();
    HVector* notify = List(draft, "Notify");
    if (fillNotify)
        notify->RemoveAll();
    HVector* members = List(draft, "Members");
    members->RemoveAll();
    for (uint32_t id : ArgumentIDs(arguments, "Member")) {
        if (id == 0 || !IsExistingUser(id))
            continue;
        AddOnce(members, id);
        if (fillNotify && id != self)
            AddOnce(notify, id);
    }
    HVector* companies = List(draft, "Companies");
    companies->RemoveAll();
    for (uint32_t id : ArgumentIDs(arguments, "Company")) {
        if (!IsExistingCompany(id))
            continue;
        AddOnce(companies, id);
        if (fillNotify)
            AddCompanyUsersToNotify(notify, id);
    }
    // Runs before the items, so an item whose file is removed can receive a new upload in the same
    // request.
    for (uint32_t id : ArgumentIDs(arguments, "Remove"))
        RemoveItemFile(draft, id);
    for (HObject* item : FormItems()) {
        const uint32_t id = item->GetID();
        // A switched-off item is passed over unless the draft still has a value for it, which can
        // then be changed or removed.
        if (!IsFormItemOn(item) && !draft->HasValue(id))
            continue;
        const std::string field = std::to_string(id);
        if (!IsFileFormItem(item)) {
            const HValue& value = ArgumentValue(arguments, field.c_str());
            // An argument that is missing removes the value, while one that is there but empty is
            // stored as it is. A file item behaves differently: without an upload it keeps its
            // file.
            if (arguments.Find(field.c_str()))
                draft->SetValue(id, value);
            else
                draft->RemoveValue(id);
            continue;
        }
        for (HUploadedFile* upload : uploads) {
            // The part name of an upload is the item's id in digits. The first match is taken, and
            // the loop ends there.
            if (!upload || field != upload->GetPartName())
                continue;
            // The former file goes first, while the item's value still leads to it.
            RemoveItemFile(draft, id);
            HObject* file = NewDraftFile(draft, HValue().SetString(upload->GetFileName()), upload->GetSize());
            HBasicString<> path;
            if (MakeFilePath(path, kPersonalFolder, self, file->GetID()))
                GetGeneralSystem()->GetFileActions().QueueUploadSave(upload, path.GetText());
            draft->SetValue(id, IdValue(file->GetID()));
            break;
        }
    }
    for (const char* name : {"Group", "CGID", "Private"})
        CopyArgument(draft, arguments, name);
    // A report id or a saved draft's id among the arguments marks something that exists already;
    // the settings are told so by the last argument.
    const bool existing = ArgumentValue(arguments, "RID").GetInt() > 0 || ArgumentValue(arguments, "SID").GetInt() >= 1;
    ApplySimpleReplySettings(draft, arguments, !existing);
}

void SetDraftNotify(const HProperties& arguments)
{
    HObject* draft = GetDraft();
    HVector* notify = List(draft, "Notify");
    notify->RemoveAll();
    for (uint32_t id : ArgumentIDs(arguments, "Notify")) {
        if (id != 0)
            AddOnce(notify, id);
    }
    // From here on the list counts as chosen by hand, even when it is empty, and SetDraft leaves
    // it alone. Where both are called for one draft, this call has to come first.
    draft->SetProperty("Modify", 1);
}

void SetDraftCompany(uint32_t companyID)
{
    HObject* draft = GetDraft();
    HVector* companies = List(draft, "Companies");
    // A company already listed changes nothing, so its users are not put back on the notify list
    // after having been taken off.
    if (companyID == 0 || VectorHoldsId(companies, companyID))
        return;
    companies->Add(IdValue(companyID));
    AddCompanyUsersToNotify(List(draft, "Notify"), companyID);
}

void RemoveDraftCompany(uint32_t companyID)
{
    HObject* draft = GetDraft();
    std::vector<uint32_t> users;
    if (!CompanyUsers(companyID, users))
        return;
    HVector* companies = List(draft, "Companies");
    // Has to happen before the loop, which reads the remaining companies; the removed one would
    // otherwise keep all its own users on the list.
    companies->RemoveEqual(IdValue(companyID));
    HVector* members = List(draft, "Members");
    HVector* notify = List(draft, "Notify");
    for (uint32_t user : users) {
        // A user stays if they are a member or belong to another listed company. With A having
        // users 5 and 8 and B having 8 and 9, removing A takes off 5 but not 8.
        bool kept = VectorHoldsId(members, user);
        for (uint32_t other : ListIDs(draft, "Companies")) {
            std::vector<uint32_t> otherUsers;
            if (!kept && CompanyUsers(other, otherUsers))
                kept = std::find(otherUsers.begin(), otherUsers.end(), user) != otherUsers.end();
        }
        if (!kept)
            notify->RemoveEqual(IdValue(user));
    }
}

// Changes nothing and throws at the first thing that is wrong, so the order of the tests decides
// which code the user sees.
void CheckDraft(bool membersRequired)
{
    HRecord* draft = DraftRecord(GetDraft());
    if (draft->GetProperty("Subject")->IsEmpty())
        HTHROW(HServerException, kMissingValue);
    if (membersRequired && ListIDs(draft, "Members").empty())
        HTHROW(HServerException, kMissingValue);
    if (!draft->GetProperty("SetDate")->GetDate()->IsValid())
        HTHROW(HServerException, kBadDate);
    if (!IsPartnerOff() && IsPartnerRequired() && draft->GetProperty("Partner")->IsEmpty())
        HTHROW(HServerException, kMissingValue);
    if (!IsTimeOff())
        CheckTimes(draft);
    for (HObject* item : FormItems()) {
        const uint32_t id = item->GetID();
        if (IsFileFormItem(item) || item->GetProperty("Necessary")->IsEmpty())
            continue;
        // An item that is off counts only if the draft has a value for it and that value is empty.
        // File items were passed over above, so a necessary file is not asked for here.
        if ((IsFormItemOn(item) || draft->HasValue(id)) && draft->GetValue(id)->IsEmpty())
            HTHROW(HServerException, kMissingValue);
    }
}

uint32_t EntryDraftReport()
{
    HObject* draft = GetDraft();
    // A draft loaded from a saved one goes back through ModifyDraftReport; entering it here would
    // make a second one.
    if (!draft->GetProperty("rDID")->IsEmpty())
        HTHROW(HServerException, kNotFound);
    const uint32_t eventID = draft->GetProperty("EID")->GetDWord();
    // Done before the draft is moved, so an event that is gone or already has a report leaves the
    // working draft in place.
    if (eventID != 0)
        RequireEventWithoutReport(eventID, *draft->GetProperty("Date"), false);
    HCollection* saved = SavedDrafts();
    auto* owner = InterfaceOf<HTarget>(GetGeneralSystem()->GetDraftObject(false));
    // The draft object itself moves to the saved ones, with no copy made, so its files keep their
    // ids and paths. It must be detached from its old owner before it is stored.
    if (!owner || owner->DetachObject("ReportDraft") != draft || !saved->AddStored(draft))
        HTHROW(HServerException, kNoDraft);
    StampSavedDraft(draft);
    if (eventID != 0) {
        // "SID" and the map entry record which event the saved draft belongs to, so that
        // ModifyDraftReport can undo both.
        draft->SetProperty("SID", eventID);
        auto* map = InterfaceOf<HMap>(GetRelationObject(GetPersonalReport(), "DraftEventMap", RELATION_MAP,
                                                        "Report", HDWordRelation::kClassName));
        if (!map || !map->Add(IdValue(eventID), draft))
            HTHROW(HServerException, kNoDraft);
    }
    return draft->GetID();
}

void ModifyDraftReport(uint32_t savedID)
{
    HObject* draft = GetDraft();
    HObject* saved = FindSavedDraft(savedID);
    // The working draft must have been loaded from this very saved draft with remember set; any
    // other id is refused.
    if (!saved || draft->GetProperty("rDID")->GetDWord() != savedID)
        HTHROW(HServerException, kNotFound);
    CopyDraft(draft, saved, false);
    // Comes after CopyDraft has taken over the files. It also removes "rDID", so a further save
    // needs the saved draft to be loaded again.
    ClearDraftObject(draft);
    StampSavedDraft(saved);
    // The copy has left the draft without an event although it was entered for one, so the
    // property and the relation are taken back together.
    if (saved->GetProperty("EID")->IsEmpty() && saved->GetProperty("SID")->GetDWord() != 0) {
        saved->RemoveProperty("SID");
        InterfaceOf<HTarget>(saved)->RemoveRelation("Report");
    }
}

void DeleteDraftReport(uint32_t savedID)
{
    HObject* saved = FindSavedDraft(savedID);
    // A draft that is already gone is no error, so deleting twice does no harm.
    if (!saved)
        return;
    // Removing the object alone would leave its stored files behind; clearing it first queues them
    // for removal.
    ClearDraftObject(saved);
    SavedDrafts()->RemoveByID(savedID);
}
