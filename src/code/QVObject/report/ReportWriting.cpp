// Writing, changing and deleting reports (see ReportWriting.h). Users and
// companies that no longer exist are left out silently; file moves and
// removals are queued and happen after the commit.
#include "QVObject/report/ReportWriting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportSchedule.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;
constexpr int kNotAccessible = 16703;

// The two folders of stored files. A draft's file lies in "Personal" under the acting user's id, a
// report's file in "Report" with 0 in that place; the queue calls below must keep to this.
constexpr const char* kPersonalFolder = "Personal";
constexpr const char* kReportFolder = "Report";

HValue RequestStamp()
{
    // The request's time, not the clock's, so that all stamps written during one request are
    // equal.
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

HVector* Items(HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
}

HCollection* Children(HObject* owner, const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(owner, name, IFACE_COLLECTION, "List"));
}

void AddOnce(HVector* list, uint32_t id)
{
    if (!VectorHoldsId(list, id))
        list->Add(IdValue(id));
}

bool Holds(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An empty source clears the target. This is how a field the user emptied in the draft also
// becomes empty in the report on Modify, instead of keeping its old value.
void CopyOrRemove(HObject* source, HObject* target, const char* name)
{
    const HValue* value = source->GetProperty(name);
    if (value->IsEmpty())
        target->RemoveProperty(name);
    else
        target->SetProperty(name, *value);
}

// A new object appended to the report's list of that name.
HObject* AppendEntry(HReport* report, const char* list)
{
    HPersist* entry = CreateObjectByClassName("Object", report);
    if (!Children(report, list)->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    return entry;
}

// The ids a property of every entry of the report's list names.
std::vector<uint32_t> EntryIDs(HObject* report, const char* list, const char* name)
{
    std::vector<uint32_t> ids;
    auto* entries = InterfaceOf<HCollection>(report->GetObject(list));
    for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetProperty(name)->GetDWord());
    return ids;
}

HRecord* WorkingDraft()
{
    auto* draft = InterfaceOf<HRecord>(GetDraft());
    if (!draft)
        HTHROW(HServerException, kNotFound);
    return draft;
}

// Notes the logged-in user as the editor. On a report "EID" is this user's id; on the draft, as
// Entry reads it, the same name holds an event id. The two must not be copied into each other.
void StampEditor(HReport* report)
{
    HObject* user = RequireLoginUser();
    SetModifierInfo(report, nullptr);
    report->SetProperty("EID", user->GetID());
    report->SetProperty("Editor", *user->GetProperty("Name"));
    report->SetProperty("ETime", RequestStamp());
}

// --- The date list and the companies' report lists.

const HDate* ValidDate(const HValue& value)
{
    const HDate* date = value.GetDate();
    // The pointer is followed only after the tag has shown that the value is a date. It belongs to
    // the value, so use it no longer than the value lives.
    return value.GetTag() == HValue::kDate && date->IsValid() ? date : nullptr;
}

void FileByDate(HReport* report)
{
    const HValue& date = *report->GetProperty("SetDate");
    // A report without a valid date is no error; it is just not in the date list.
    if (ValidDate(date) && !GetReportCalendar()->Add(date, report))
        HTHROW(HServerException, kNotMade);
}

// The date is passed in because the report's own "SetDate" may already be the new one, and the
// list has to be searched under the old key.
void UnfileByDate(HReport* report, const HValue& date)
{
    if (ValidDate(date))
        GetReportCalendar()->Remove(date, report->GetID());
}

// The report moves from the old date to its own in the date list.
void RefileByDate(HReport* report, const HValue& oldDate)
{
    const HValue& newDate = *report->GetProperty("SetDate");
    // ChangeKey needs two valid dates. From 3 May to no date only the removal acts, from no date
    // to 3 May only the filing, and with neither date valid nothing happens.
    if (!ValidDate(oldDate) || !ValidDate(newDate)) {
        UnfileByDate(report, oldDate);
        FileByDate(report);
    } else if (!GetReportCalendar()->ChangeKey(oldDate, report->GetID(), newDate)) {
        // Not filed under its old date (older data): filed under the new one.
        FileByDate(report);
    }
}

void LinkCompany(uint32_t companyID, const HValue& date, uint32_t reportID)
{
    const auto& hooks = GetAddressCompanyHooks();
    // Without the hook or without a valid date nothing is linked, so an undated report is in no
    // company's list.
    if (hooks.addCompanyReport && ValidDate(date))
        hooks.addCompanyReport(companyID, *date.GetDate(), static_cast<int32_t>(reportID));
}

void UnlinkCompany(uint32_t companyID, uint32_t reportID)
{
    const auto& hooks = GetAddressCompanyHooks();
    // The report is found by its id alone, so no date is needed. Company id 0 stands in entries
    // that have only a name (see AddImportedCompany) and was never linked.
    if (hooks.removeCompanyReport && companyID != 0)
        hooks.removeCompanyReport(companyID, static_cast<int32_t>(reportID));
}

bool IsCompanyLinked(uint32_t companyID, uint32_t reportID)
{
    const auto& hooks = GetAddressCompanyHooks();
    // Without the hook the answer is false; Modify then calls LinkCompany, which tests its own
    // hook.
    return hooks.findCompanyReport && hooks.findCompanyReport(companyID, static_cast<int32_t>(reportID));
}

// "Companies" anew from the draft's companies whose cards still exist, each
// named as the address book shows it; answers their ids.
std::vector<uint32_t> FillCompanies(HReport* report, HObject* draft)
{
    // The old entries are gone from here on. A caller that has to compare with them must have read
    // their ids before, as Modify does.
    Children(report, "Companies")->RemoveAll();
    std::vector<uint32_t> ids;
    const auto& hooks = GetAddressCompanyHooks();
    for (uint32_t id : GetVectorIds(draft->GetObject("Companies"))) {
        HObject* card = FindReadableCompany(id);
        // Companies without a readable card and repeated ids are passed over: from 4, 9, 4 with no
        // card for 9, one entry for 4 is made.
        if (!card || Holds(ids, id))
            continue;
        std::string name;
        // Without the hook the entry is still made, with an empty name.
        if (hooks.companyDisplayName)
            hooks.companyDisplayName(card, name);
        HObject* entry = AppendEntry(report, "Companies");
        entry->SetProperty("CID", id);
        entry->SetProperty("Name", name.c_str());
        ids.push_back(id);
    }
    return ids;
}

// "Members" anew from the draft's existing users; those who were no member
// before follow the report. Answers the members.
std::vector<uint32_t> FillMembers(HReport* report, HObject* draft, const std::vector<uint32_t>& before)
{
    Children(report, "Members")->RemoveAll();
    HVector* subscribes = Items(report, "Subscribes");
    std::vector<uint32_t> ids;
    for (uint32_t id : GetVectorIds(draft->GetObject("Members"))) {
        HObject* user = FindReportUser(id);
        if (!user || Holds(ids, id))
            continue;
        HObject* entry = AppendEntry(report, "Members");
        entry->SetProperty("UID", id);
        entry->SetProperty("Name", *user->GetProperty("Name"));
        // With members 2 and 3 before and 3 and 5 in the draft, only 5 is subscribed. Member 3 may
        // have stopped following, and saving the report again must not undo that.
        if (!Holds(before, id))
            AddOnce(subscribes, id);
        ids.push_back(id);
    }
    return ids;
}

// The draft's existing users join "Notify" and "Subscribes"; answers the
// users notified before whom the draft no longer names.
std::vector<uint32_t> MergeNotify(HReport* report, HObject* draft)
{
    HVector* notify = Items(report, "Notify");
    HVector* subscribes = Items(report, "Subscribes");
    // Taken before the loop adds anybody, so a user who joins now cannot be among the dropped.
    // With 2 and 3 in "Notify" and 3 and 5 in the draft, 5 joins and 2 is answered. He is still in
    // the list then; taking him out is left to the caller.
    std::vector<uint32_t> dropped = GetVectorIds(notify);
    for (uint32_t id : GetVectorIds(draft->GetObject("Notify"))) {
        if (!IsExistingUser(id))
            continue;
        if (VectorHoldsId(notify, id)) {
            std::erase(dropped, id);
            continue;
        }
        notify->Add(IdValue(id));
        AddOnce(subscribes, id);
    }
    return dropped;
}

void CopyPartnerAndTimes(HObject* draft, HReport* report)
{
    // A part that is switched off is skipped, not cleared: the report keeps the partner or the
    // times it had.
    if (!IsPartnerOff())
        CopyOrRemove(draft, report, "Partner");
    if (!IsTimeOff()) {
        CopyOrRemove(draft, report, "SetTime");
        CopyOrRemove(draft, report, "EndTime");
    }
}

// --- Files.

// The draft's file of the item moves into the report: a new file object
// (its name and size kept), the stored file queued to move from the acting
// user's folder, the draft's object and value gone.
void MoveInDraftFile(HReport* report, HRecord* draft, uint32_t itemID)
{
    auto* draftFiles = InterfaceOf<HCollection>(draft->GetObject("Files"));
    // For a file item the draft's value is the id of a file object in the draft's "Files". With 0
    // or an id not found there the method ends with report and draft untouched.
    const uint32_t draftFileID = draft->GetValue(itemID)->GetDWord();
    HObject* file = draftFiles && draftFileID != 0 ? draftFiles->GetByID(draftFileID) : nullptr;
    if (!file)
        return;
    HObject* moved = AppendEntry(report, "Files");
    moved->SetProperty("TimeStamp", RequestStamp());
    moved->SetProperty("FileName", *file->GetProperty("FileName"));
    moved->SetProperty("Size", *file->GetProperty("Size"));
    moved->SetProperty("RID", report->GetID());
    // The new file object has to exist first, because its id names the place the stored file moves
    // to.
    QueueStoredFileMove(GetGeneralSystem()->GetFileActions(), kPersonalFolder, LoginUserID(), draftFileID,
                        kReportFolder, moved->GetID(), 0);
    // Name and size are copied by now; the draft's file object must not be used after this line.
    // With object and value both gone, the same file cannot be moved a second time from this
    // draft.
    draftFiles->RemoveByID(draftFileID);
    draft->RemoveValue(itemID);
    report->SetValue(itemID, IdValue(moved->GetID()));
}

std::vector<HObject*> FormItemList()
{
    std::vector<HObject*> items;
    auto* list = InterfaceOf<HCollection>(GetFormItems());
    for (HIterator* it = list->GetIterator(); it->HasNext();)
        items.push_back(it->GetNext());
    return items;
}

// The draft's values of the items into the report: every item that is on,
// and with replace also those off that the report holds a value of.
void CopyItemValues(HReport* report, HRecord* draft, bool replace)
{
    for (HObject* item : FormItemList()) {
        const uint32_t id = item->GetID();
        // An item that is off gets no new value in a report. One the report already holds is still
        // brought in line with the draft on Modify, so that it does not keep an outdated value.
        if (!IsFormItemOn(item) && !(replace && report->HasValue(id)))
            continue;
        if (IsFileFormItem(item)) {
            // The old file must go before the new one comes in: both are reached through the same
            // item id, and the other order would hit the file just moved.
            if (replace)
                RemoveReportItemFile(report, id);
            MoveInDraftFile(report, draft, id);
        } else if (draft->HasValue(id)) {
            report->SetValue(id, *draft->GetValue(id));
        } else if (replace) {
            // Only on Modify: the draft has no value for the item, so the one in the report goes
            // too.
            report->RemoveValue(id);
        }
    }
}

// --- Followers.

std::vector<uint32_t> Subscribers(HReport* report)
{
    // The ids are a copy, so callers may drop subscribers while they walk through them.
    return GetVectorIds(report->GetObject("Subscribes"));
}

// The users whose "Received" list holds the report.
std::vector<uint32_t> Receivers(HReport* report)
{
    auto* receivers = InterfaceOf<HCollection>(report->GetRelation("Receivers"));
    std::vector<uint32_t> ids;
    for (HIterator* it = receivers ? receivers->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
    return ids;
}

// On a private report, who can no longer access it stops following it.
void DropInaccessible(HReport* report, const std::vector<uint32_t>& users)
{
    // Access is judged by the report as it stands now. Call this only after the new "Private" and
    // "Members" are written, otherwise the old state decides who stays.
    if (report->GetProperty("Private")->IsEmpty())
        return;
    for (uint32_t id : users) {
        if (!report->IsAccessibleBy(id))
            DropSubscriber(report, id);
    }
}

HCollection* SentList(uint32_t writerID)
{
    // GetUserData throws 501 for an id that has neither an entry nor a system user, which is why
    // CreateReport asks IsExistingUser first.
    return InterfaceOf<HCollection>(
        GetRelationObject(GetUserData(writerID), "Sent", RELATION_LIST, "User", "Relation"));
}

void RemoveReport(HReport* report)
{
    const uint32_t id = report->GetID();
    // The data goes first: unlinking companies, clearing notifications and queueing file removals
    // all read the report's lists, which are gone once it leaves "Reports". The report must not be
    // used after RemoveByID.
    DeleteReportData(report);
    if (!InterfaceOf<HCollection>(GetReports())->RemoveByID(id))
        HTHROW(HServerException, kNotMade);
}

}  // namespace

uint32_t Entry(bool isPrivate)
{
    HObject* user = RequireLoginUser();
    HObject* draft = GetDraft();
    const uint32_t eventID = draft->GetProperty("EID")->GetDWord();
    // An event already marked as gone by "NoEvent" is not linked again; the report is then made
    // like one without an event.
    if (eventID != 0 && draft->GetProperty("NoEvent")->IsEmpty())
        return EntryWithEvent(eventID, *draft->GetProperty("Date")->GetDate(), isPrivate);
    const HValue* name = user->GetProperty("Name");
    const uint32_t id =
        CreateReport(user->GetID(), name->GetString(), GetGeneralSystem()->GetRequestTime(), isPrivate);
    CleanNotifiedData();
    return id;
}

// Writer and name are parameters, so the report need not be the logged-in user's own; its content
// still comes from that user's working draft. Writer 0 makes a report that no user follows as its
// writer and that is put in no received or sent list.
uint32_t CreateReport(uint32_t writerID, const char* writerName, int32_t time, bool isPrivate)
{
    RequireReportLogin();
    HRecord* draft = WorkingDraft();
    // Checked before anything is made, so that a refusal leaves the draft as it was.
    CheckReportLimit();
    auto* report = dynamic_cast<HReport*>(CreateObjectByClassName(HReport::kClassName, GetReportRoot()));
    if (!report || !InterfaceOf<HCollection>(GetReports())->Add(report))
        HTHROW(HServerException, kNotMade);
    const HValue stamp = HValue().SetTimeStamp(time);
    for (const char* name : {"CTime", "MTime", "Version"})
        report->SetProperty(name, stamp);
    report->SetProperty("UID", writerID);
    report->SetProperty("MID", writerID);
    report->SetProperty("Creator", writerName ? writerName : "");
    report->SetProperty("Modifier", writerName ? writerName : "");
    CopyOrRemove(draft, report, "Group");
    if (isPrivate)
        report->SetProperty("Private", 1);
    for (const char* name : {"Subject", "SetDate", "DisableSimpleReply", "SimpleReplyName"})
        CopyOrRemove(draft, report, name);
    // FileByDate reads the report's own "SetDate", so the copying above has to come first.
    FileByDate(report);
    CopyPartnerAndTimes(draft, report);
    CopyItemValues(report, draft, false);
    if (writerID != 0)
        AddOnce(Items(report, "Subscribes"), writerID);
    // With no members before, every member counts as new and follows the report.
    FillMembers(report, draft, {});
    const HValue& date = *report->GetProperty("SetDate");
    for (uint32_t companyID : FillCompanies(report, draft))
        LinkCompany(companyID, date, report->GetID());
    // The answer is not needed: a new report has nobody in "Notify" who could be dropped.
    MergeNotify(report, draft);
    if (writerID != 0 && IsExistingUser(writerID)) {
        PutFirstInReceived(writerID, report);
        if (!SentList(writerID)->AddHead(report))
            HTHROW(HServerException, kNotMade);
    }
    // The saved draft this working draft came from has become the report. Its id is taken out as
    // well, so that the working draft does not go on naming a draft that was deleted.
    if (const uint32_t savedID = draft->GetProperty("rDID")->GetDWord()) {
        DeleteDraftReport(savedID);
        draft->RemoveProperty("rDID");
    }
    // Last, because the writer, the members and the notified users have all been added to
    // "Subscribes" above.
    NotifySubscribers(report, writerID);
    return report->GetID();
}

int Modify(uint32_t reportID)
{
    RequireReportLogin();
    // An unknown id (501) and a missing right end the call before the first change to the report.
    HReport* report = GetReport(reportID);
    RequireReportWriter(report);
    HRecord* draft = WorkingDraft();
    StampEditor(report);
    report->SetProperty("Version", RequestStamp());
    for (const char* name : {"Private", "DisableSimpleReply", "SimpleReplyName", "Subject"})
        CopyOrRemove(draft, report, name);
    // A copy, not a reference: the next line overwrites the property, and the old date is still
    // needed to find the report in the date list.
    const HValue oldDate = *report->GetProperty("SetDate");
    CopyOrRemove(draft, report, "SetDate");
    const HValue& newDate = *report->GetProperty("SetDate");
    const bool redated = oldDate.Compare(newDate) != 0;
    if (redated)
        RefileByDate(report, oldDate);

    // Must be read before FillCompanies empties the list, or no company would be unlinked.
    const std::vector<uint32_t> oldCompanies = EntryIDs(report, "Companies", "CID");
    const std::vector<uint32_t> draftCompanies = GetVectorIds(draft->GetObject("Companies"));
    for (uint32_t id : oldCompanies) {
        if (!Holds(draftCompanies, id))
            UnlinkCompany(id, reportID);
    }
    for (uint32_t id : FillCompanies(report, draft)) {
        // A company's list carries the report's date, so after a change of date every link is made
        // anew. With the date unchanged, companies 4 and 9 before and 9 and 12 in the draft, 4 is
        // unlinked above, 9 stays as it is and 12 is linked.
        if (redated) {
            UnlinkCompany(id, reportID);
            LinkCompany(id, newDate, reportID);
        } else if (!IsCompanyLinked(id, reportID)) {
            LinkCompany(id, newDate, reportID);
        }
    }

    // Read before FillMembers rebuilds the list; it serves both to find the new followers and to
    // find those removed.
    const std::vector<uint32_t> oldMembers = EntryIDs(report, "Members", "UID");
    const std::vector<uint32_t> members = FillMembers(report, draft, oldMembers);
    std::vector<uint32_t> removedMembers;
    for (uint32_t id : oldMembers) {
        if (!Holds(members, id))
            removedMembers.push_back(id);
    }
    for (uint32_t id : MergeNotify(report, draft))
        RemoveNotifyUser(reportID, id);
    // "Private" and "Members" are new by now, as DropInaccessible needs. The second call goes
    // through all the remaining followers, since a report that has just become private can also
    // shut out users who were never members.
    DropInaccessible(report, removedMembers);
    DropInaccessible(report, Subscribers(report));

    CopyPartnerAndTimes(draft, report);
    CopyItemValues(report, draft, true);
    NotifySubscribers(report, 0);
    // 1 when the report is readable, 0 when not.
    return report->GetProperty("Readable")->IsEmpty() ? 0 : 1;
}

void DeleteReportData(HReport* report)
{
    const uint32_t reportID = report->GetID();
    for (uint32_t companyID : EntryIDs(report, "Companies", "CID"))
        UnlinkCompany(companyID, reportID);
    // A user who stopped following keeps a pending notification until he
    // reads it, and it came with the report in his received list.
    std::vector<uint32_t> followers = Subscribers(report);
    // Followers and receivers are read while the report still has its relations. Somebody in both
    // lists is simply visited twice.
    const std::vector<uint32_t> receivers = Receivers(report);
    followers.insert(followers.end(), receivers.begin(), receivers.end());
    for (uint32_t id : followers)
        ClearNotified(id, reportID);
    // The date list and the users' received and sent lists let the report
    // go with its relations when the object goes.
    // Every file of the report, also one of an item no longer on the form.
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    if (auto* files = InterfaceOf<HCollection>(report->GetObject("Files"))) {
        for (HIterator* it = files->GetIterator(); it->HasNext();)
            RemoveAttachedFile(actions, kReportFolder, it->GetNext()->GetID(), 0);
    }
    // And every file of its comments, also the one file of a comment of
    // older versions, named by the comment.
    if (auto* comments = InterfaceOf<HCollection>(report->GetObject("Comments"))) {
        for (HIterator* it = comments->GetIterator(); it->HasNext();) {
            HObject* comment = it->GetNext();
            RemoveCommentFiles(comment);
            if (!comment->GetProperty("FileName")->IsEmpty())
                RemoveAttachedFile(actions, kReportFolder, comment->GetID(), 0);
        }
    }
    // A report without an event has 0 here and nothing to release.
    if (const uint32_t eventID = report->GetProperty("SID")->GetDWord())
        ReleaseReportEvent(eventID, reportID);
}

void Delete(uint32_t reportID)
{
    RequireReportLogin();
    HReport* report = FindReport(reportID);
    // An id that is gone already ends quietly, before the checks of right and form, so deleting
    // twice raises no error.
    if (!report)
        return;
    RequireReportWriter(report);
    // A report is its receivers' too: only from a posted form.
    RequireFormPost();
    RemoveReport(report);
}

void DeleteAll(int64_t before)
{
    RequireReportAdmin();
    // The ids are gathered first and the reports removed afterwards, because a removal changes the
    // collection the iterator is walking through.
    std::vector<uint32_t> old;
    auto* reports = InterfaceOf<HCollection>(GetReports());
    for (HIterator* it = reports->GetIterator(); it->HasNext();) {
        HObject* report = it->GetNext();
        // "MTime" decides, not the report's own "SetDate". A report stamped exactly at the limit
        // stays.
        if (report->GetProperty("MTime")->GetTimeStamp() < before)
            old.push_back(report->GetID());
    }
    for (uint32_t id : old) {
        if (HReport* report = FindReport(id))
            RemoveReport(report);
    }
}

void DeleteAllBefore(const HValue& date)
{
    const HDate* day = ValidDate(date);
    if (!day)
        HTHROW(HServerException, kBadDate);
    HDateTime start = HDateTime::None();
    // The limit is the first moment of the day: for 10 May reports last stamped on 9 May go and
    // those of 10 May stay.
    start.Set(day->year, day->month, day->day, 0, 0, 0, 0);
    const int32_t timeStamp = start.GetTimeT();
    // A day past the last time stamp comes after every stored one.
    DeleteAll(timeStamp == -1 && day->year >= 2038 ? INT64_MAX : timeStamp);
}

void MakePrivate(uint32_t reportID)
{
    const uint32_t self = RequireReportLogin();
    HReport* report = GetReport(reportID);
    // A report that is private already ends the call here, before the checks of access and form,
    // and gets no new editor.
    if (!report->GetProperty("Private")->IsEmpty())
        return;
    // Access to the report is enough here, while MakePublic asks for RequireReportWriter.
    if (!report->IsAccessibleBy(self))
        HTHROW(HQVException, kNotAccessible);
    RequireFormPost();
    for (uint32_t id : Subscribers(report)) {
        if (IsExistingUser(id) && !report->IsAccessibleBy(id))
            DropSubscriber(report, id);
    }
    report->SetProperty("Private", 1);
    StampEditor(report);
}

void MakePublic(uint32_t reportID)
{
    RequireReportLogin();
    HReport* report = GetReport(reportID);
    RequireReportWriter(report);
    RequireFormPost();
    // Only the mark is taken away; users dropped when the report became private are not subscribed
    // again.
    report->RemoveProperty("Private");
    StampEditor(report);
}

void AddImportedCompany(uint32_t reportID, uint32_t companyID, const char* name)
{
    // Checked before the report is looked up: the name is stored as given, without asking the
    // address book, so it is all an entry with company id 0 has to show.
    if (!name || !*name)
        HTHROW(HServerException, kMissingValue);
    HReport* report = GetReport(reportID);
    HObject* entry = AppendEntry(report, "Companies");
    entry->SetProperty("CID", companyID);
    entry->SetProperty("Name", name);
    // Id 0 means a company without a card: the entry stays with its name alone and no company's
    // list is touched.
    if (companyID != 0)
        LinkCompany(companyID, *report->GetProperty("SetDate"), reportID);
}
