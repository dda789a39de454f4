// Notification, subscription and read state of the reports (see
// ReportNotify.h). Times are the request's time stamps; a missing entry
// reads as 0.
#include "QVObject/report/ReportNotify.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/HReportRelationList.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps track, for each user, of which reports brought a notice and which have been read since. A
// notice leaves the report id in "Notified", its time in "NTS" and the report at the head of
// "Received"; MarkNotified and PutFirstInReceived write these, DropSubscriber takes them back.
// Reading puts a stamp into the personal "Read", and CleanNotifiedData compares the two stamps to
// drop notices already read, leaving "Received" alone. MarkRead counts readings in "Check" and
// starts that clean-up itself once the count is high enough.
constexpr int kNotMade = 502;
constexpr int kNotReadable = 16702;
// The count must be above this value: 99 does not ask for a clean-up, 100 does.
constexpr int kCleanAfter = 99;

// Answers a reference, so that SetReportStoreOpener can assign through it. While it is null,
// MarkRead does not clean up.
ReportStoreOpener& StoreOpener()
{
    static ReportStoreOpener opener = nullptr;
    return opener;
}

HValue RequestStamp()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

HVector* Items(HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
}

HRecord* Stamps(HObject* owner, const char* name)
{
    return InterfaceOf<HRecord>(GetChildObject(owner, name, IFACE_RECORD, "LargeRecord"));
}

// The stamp of the report in an existing record of stamps; 0 when absent.
int32_t StampOf(HObject* owner, const char* name, uint32_t reportID, bool* present = nullptr)
{
    auto* record = owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
    // present tells a missing stamp from a stored 0, as both come back as 0. The record is looked
    // up without being made.
    const bool found = record && record->HasValue(reportID);
    if (present)
        *present = found;
    return found ? record->GetValue(reportID)->GetTimeStamp() : 0;
}

void AddOnce(HVector* list, uint32_t id)
{
    if (!VectorHoldsId(list, id))
        list->Add(IdValue(id));
}

HCollection* ReceivedList(uint32_t userID)
{
    return InterfaceOf<HCollection>(GetRelationObject(GetUserData(userID), "Received", RELATION_MUTUAL_LIST,
                                                      "Receivers", HReportRelationList::kClassName));
}

HReport* ReadableReport(uint32_t reportID)
{
    RequireReportLogin();
    HReport* report = GetReport(reportID);
    RequireReportReadable(report);
    return report;
}

}  // namespace

void SetReportStoreOpener(ReportStoreOpener opener)
{
    StoreOpener() = opener;
}

void MarkNotified(uint32_t userID, uint32_t reportID)
{
    // A user gets no notice of what they do themselves; an earlier notice of the report stays as
    // it was.
    if (userID == LoginUserID())
        return;
    HObject* data = GetUserData(userID);
    HVector* notified = Items(data, "Notified");
    // The old entry goes before the new one is put in front, so a report stands in the list once
    // and the latest notice comes first: 7, 4, 9 with a new notice for 9 becomes 9, 7, 4.
    notified->RemoveEqual(IdValue(reportID));
    if (!notified->InsertAt(0, IdValue(reportID)))
        HTHROW(HServerException, kNotMade);
    Stamps(data, "NTS")->SetValue(reportID, RequestStamp());
}

void ClearNotified(uint32_t userID, uint32_t reportID)
{
    // Found rather than made, since a user without data has no notice to clear. The list entry and
    // the stamp go together, as MarkNotified sets both.
    HObject* data = FindUserData(userID);
    if (!data)
        return;
    if (auto* notified = InterfaceOf<HVector>(data->GetObject("Notified")))
        notified->RemoveEqual(IdValue(reportID));
    if (auto* stamps = InterfaceOf<HRecord>(data->GetObject("NTS")))
        stamps->RemoveValue(reportID);
}

void RemoveReceived(uint32_t userID, uint32_t reportID)
{
    auto* data = InterfaceOf<HTarget>(FindUserData(userID));
    auto* received = data ? InterfaceOf<HCollection>(data->GetRelation("Received")) : nullptr;
    if (received && received->ContainsID(reportID))
        received->RemoveByID(reportID);
}

void PutFirstInReceived(uint32_t userID, HReport* report)
{
    HCollection* received = ReceivedList(userID);
    // The result is not needed; the call asks for the report's end of the mutual relation before
    // the report is added at the user's end.
    GetRelationObject(report, "Receivers", RELATION_MUTUAL_LIST, "Received", "Relation");
    // Taken out first so that a report already received moves to the head instead of keeping its
    // old place.
    if (received->ContainsID(report->GetID()))
        received->RemoveByID(report->GetID());
    if (!received->AddHead(report))
        HTHROW(HServerException, kNotMade);
}

void NotifySubscribers(HReport* report, uint32_t leftOut)
{
    for (uint32_t id : GetVectorIds(report->GetObject("Subscribes"))) {
        // leftOut and users who no longer exist are passed over, but their entries in "Subscribes"
        // stay.
        if (id == leftOut || !IsExistingUser(id))
            continue;
        MarkNotified(id, report->GetID());
        PutFirstInReceived(id, report);
    }
}

void DropSubscriber(HReport* report, uint32_t userID)
{
    // The subscription goes first, then the notice and the received entry, so later calls of
    // NotifySubscribers pass the user by.
    if (auto* subscribes = InterfaceOf<HVector>(report->GetObject("Subscribes")))
        subscribes->RemoveEqual(IdValue(userID));
    ClearNotified(userID, report->GetID());
    RemoveReceived(userID, report->GetID());
}

bool AddNotifyUser(HReport* report, uint32_t userID)
{
    HVector* notify = Items(report, "Notify");
    // False means that nothing changed, neither the lists nor the notice: a user already listed is
    // not notified a second time.
    if (!IsExistingUser(userID) || VectorHoldsId(notify, userID))
        return false;
    notify->Add(IdValue(userID));
    // The user may already be subscribed without being in "Notify", for instance through
    // Subscribe, hence the test for an existing entry.
    AddOnce(Items(report, "Subscribes"), userID);
    MarkNotified(userID, report->GetID());
    PutFirstInReceived(userID, report);
    return true;
}

void RemoveNotifyUser(uint32_t reportID, uint32_t userID)
{
    HReport* report = GetReport(reportID);
    auto* notify = InterfaceOf<HVector>(report->GetObject("Notify"));
    if (!IsExistingUser(userID) || !VectorHoldsId(notify, userID))
        return;
    notify->RemoveEqual(IdValue(userID));
    // Access is asked after the entry is gone, so it is judged without it. A user who can still
    // reach the report, or whose report is not private, keeps the subscription and the notice.
    if (!report->GetProperty("Private")->IsEmpty() && !report->IsAccessibleBy(userID))
        DropSubscriber(report, userID);
}

void AddNotify(uint32_t reportID, const HProperties& arguments)
{
    HReport* report = ReadableReport(reportID);
    for (uint32_t id : ArgumentIDs(arguments, "Notify"))
        AddNotifyUser(report, id);
}

void RemoveNotify(uint32_t reportID, const HProperties& arguments)
{
    ReadableReport(reportID);
    for (uint32_t id : ArgumentIDs(arguments, "Notify"))
        RemoveNotifyUser(reportID, id);
}

bool SetNotify(uint32_t reportID, const HProperties& arguments)
{
    HReport* report = ReadableReport(reportID);
    report->SetProperty("Version", RequestStamp());
    // Starts as the present list, loses each id that the request names again, and ends as the
    // users to remove. With 3, 5, 8 stored and 5, 9 asked for, 5 is kept, 9 is added, and 3 and 8
    // are removed.
    HIdList dropped = GetVectorIds(report->GetObject("Notify"));
    for (uint32_t id : ArgumentIDs(arguments, "Notify")) {
        if (!IsExistingUser(id))
            continue;
        if (VectorHoldsId(report->GetObject("Notify"), id))
            std::erase(dropped, id);
        else
            AddNotifyUser(report, id);
    }
    for (uint32_t id : dropped)
        RemoveNotifyUser(reportID, id);
    // Read after the changes, so the answer tells whether the report is still readable with the
    // new list.
    return !report->GetProperty("Readable")->IsEmpty();
}

void Subscribe(uint32_t reportID)
{
    HReport* report = ReadableReport(reportID);
    // Subscribing writes no notice; the user is told of later events through NotifySubscribers.
    AddOnce(Items(report, "Subscribes"), LoginUserID());
    CleanNotifiedData();
}

void Unsubscribe(uint32_t reportID)
{
    HReport* report = ReadableReport(reportID);
    if (auto* subscribes = InterfaceOf<HVector>(report->GetObject("Subscribes")))
        subscribes->RemoveEqual(IdValue(LoginUserID()));
    // The user's unread notices stay, this report's included; the clean-up drops only those
    // already read.
    CleanNotifiedData();
}

bool IsSubscriber(uint32_t reportID, uint32_t userID)
{
    HReport* report = FindReport(reportID);
    return report && !report->GetProperty("Readable")->IsEmpty() &&
           VectorHoldsId(report->GetObject("Subscribes"), userID);
}

void MarkRead(uint32_t reportID)
{
    RequireReportLogin();
    HTarget* personal = GetPersonalReport();
    int32_t count = personal->GetProperty("Check")->GetInt();
    // The store's mode can change only before its first use in the request,
    // so it is asked for before the report is looked up; a request that
    // has the store open already leaves the clean-up to a later reading.
    const bool clean = count > kCleanAfter && StoreOpener() && StoreOpener()();
    if (!IsReadable(reportID))
        HTHROW(HQVException, kNotReadable);
    if (clean) {
        CleanNotifiedData();
        // CleanNotifiedData has stored 0 in "Check", but the local count is written back at the
        // end and would undo that.
        count = 0;
    }
    bool hasRead = false;
    const int32_t read = StampOf(personal, "Read", reportID, &hasRead);
    const int32_t notified = StampOf(FindUserData(LoginUserID()), "NTS", reportID);
    // A first reading counts, and so does one after a newer notice; opening the same report again
    // without news does not. If the opener refused at 100, such a reading stores 101 and the next
    // one tries again.
    if (!hasRead || read < notified)
        ++count;
    // Written after the comparison, which needs the time of the previous reading.
    Stamps(personal, "Read")->SetValue(reportID, RequestStamp());
    personal->SetProperty("Check", count);
}

void CleanNotifiedData()
{
    const uint32_t user = RequireReportLogin();
    HTarget* personal = GetPersonalReport();
    HObject* data = FindUserData(user);
    auto* notified = data ? InterfaceOf<HVector>(data->GetObject("Notified")) : nullptr;
    // The ids are taken as a list of their own first, because ClearNotified removes entries from
    // the same vector during the loop.
    for (uint32_t reportID : GetVectorIds(notified)) {
        bool hasRead = false;
        const int32_t read = StampOf(personal, "Read", reportID, &hasRead);
        // A notice at 300 goes when the report was read at 300 or later and stays when it was read
        // at 200. A report without a read stamp keeps its notice, whatever its time.
        if (hasRead && StampOf(data, "NTS", reportID) <= read)
            ClearNotified(user, reportID);
    }
    personal->SetProperty("Check", 0);
}

bool IsNoUpdateNotify(uint32_t reportID)
{
    const uint32_t user = LoginUserID();
    HReport* report = FindReport(reportID);
    if (!report || report->GetProperty("Readable")->IsEmpty() || !VectorHoldsId(report->GetObject("Subscribes"), user))
        return false;
    bool hasRead = false;
    bool hasNotified = false;
    const int32_t read = StampOf(GetPersonalReport(), "Read", reportID, &hasRead);
    const int32_t notified = StampOf(FindUserData(user), "NTS", reportID, &hasNotified);
    // Both stamps must exist and the notice must be newer than the reading; otherwise there is no
    // unread notice to judge.
    if (!hasRead || !hasNotified || read >= notified)
        return false;
    if (report->GetProperty("MID")->GetDWord() == user)
        return true;
    // The notice is newer than the reading but the report's "MTime" is not. Read at 200 and
    // notified at 300, an "MTime" of 150 gives true and one of 250 false, unless "MID" is the
    // user, which has answered true above.
    return read >= report->GetProperty("MTime")->GetTimeStamp();
}
