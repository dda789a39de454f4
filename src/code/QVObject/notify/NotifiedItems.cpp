// The start page's notified projects and reports (see NotifiedItems.h).
// The notification list is walked newest first; the user's own pending
// reports are merged into it by their notification time, so the page shows
// one list in time order whichever source an item came from.
#include "QVObject/notify/NotifiedItems.h"

#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/HPersonalNotifiedMail.h"
#include "QVObject/notify/HPersonalPrivateMessages.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"
#include "objects/model/HVector.h"

namespace {

// Builds two result sets for the signed-in user and passes the mail and message calls on to
// HAlertLogic. Project ids from the user's marks and from the notification entries go into one set
// that is sorted last, so their order of collection does not matter. For reports the order of
// insertion does matter: comment entries are first reduced to a vector, then the index next moves
// through it while MergeOwnReports puts pending reports between, and GetNotifiedReports adds the
// rest. Both results are function statics, so a pointer from an earlier call shows the newer
// content.
struct NotifiedReport {
    uint32_t id;
    HValue time;
};

bool IsReadableProject(uint32_t pid)
{
    return HProjectLogic::FindProject(pid) && HProjectLogic::IsAccessible(pid);
}

// Callers rely on the vector keeping the order of the walk. The entries are borrowed pointers, and
// a null iterator gives an empty vector.
std::vector<HObject*> NewestEntries(const char* application)
{
    std::vector<HObject*> entries;
    HObject* relation = HAlertLogic::GetNotificationMap(application);
    for (HIterator* walk = HAlertLogic::IterateRelation(relation, false); walk && walk->HasNext();)
        if (HObject* entry = walk->GetNext())
            entries.push_back(entry);
    return entries;
}

void AddOwnProjects(HUniqueDWordArray& projects, uint32_t userID)
{
    HObject* record = HProjectLogic::FindUserProjectRecord(userID);
    auto* notify = InterfaceOf<HVector>(record ? record->GetObject("Notify") : nullptr);
    for (int32_t i = 0, count = notify ? notify->GetCount() : 0; i < count; ++i) {
        const uint32_t pid = notify->GetAt(i)->GetDWord();
        if (IsReadableProject(pid))
            projects.Add(pid);
    }
}

// Distinct reports of visible comments, each at its newest notification.
std::vector<NotifiedReport> CollectCommentedReports()
{
    std::vector<NotifiedReport> reports;
    HUniqueDWordArray seen;
    for (HObject* entry : NewestEntries("Report")) {
        const uint32_t id = entry->GetProperty("RID")->GetDWord();
        // An id is marked as seen only once a visible comment was found, so a hidden newer comment
        // does not block an older visible one. Entries for report 7 at times 300 (hidden), 200 and
        // 100 (both visible) give {7, 200}.
        if (seen.Contains(id) || !HAlertLogic::IsReportCommentVisible(entry))
            continue;
        seen.Add(id);
        reports.push_back({id, *entry->GetProperty("MTime")});
    }
    return reports;
}

const HValue* StampIn(HObject* owner, const char* name, uint32_t reportID)
{
    auto* record = owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
    return record && record->HasValue(reportID) ? record->GetValue(reportID) : nullptr;
}

// A two-way merge that expects both lists newest first; "Notified" is taken from index 0 up and
// not sorted here. With commented times 500, 300, 100 and own times 400, 200 the map receives 500,
// 400, 300, 200. next is a reference and stops at the 100, which the caller adds.
void MergeOwnReports(HUniqueDWordMap& map, const std::vector<NotifiedReport>& commented, size_t& next,
                     uint32_t userID)
{
    HObject* data = GetUserData(userID);
    HObject* read = GetPersonalReport();
    auto* notified = InterfaceOf<HVector>(data->GetObject("Notified"));
    for (int32_t i = 0, count = notified ? notified->GetCount() : 0; i < count; ++i) {
        const uint32_t id = notified->GetAt(i)->GetDWord();
        const HValue* stamp = StampIn(data, "NTS", id);
        // A report without a stamp counts as time 0, so commented reports with a later time go in
        // before it.
        const int32_t notifiedAt = stamp ? stamp->GetInt() : 0;
        // This runs before the pending check, so a skipped own report still moves next forward. At
        // equal times the own report goes first.
        for (; next < commented.size() && commented[next].time.GetInt() > notifiedAt; ++next)
            map.Add(commented[next].id, commented[next].time);
        const HValue* lastRead = StampIn(read, "Read", id);
        // Pending means never read, or read before the notification: notified at 400, a last read
        // at 399 keeps the report and one at 400 drops it.
        if ((!lastRead || lastRead->GetInt() < notifiedAt) && IsReadable(id))
            map.Add(id, stamp ? *stamp : HValue().SetTimeStamp(0));
    }
}

} // namespace

namespace HPersonalLogic {

HUniqueDWordArray* GetNotifiedProjects(bool ignoreOwn)
{
    static HUniqueDWordArray projects;
    // Emptied before the login check, so a refused guest leaves no ids of an earlier call in the
    // shared set.
    projects.RemoveAll();
    const uint32_t userID = RequireLoginUserID();
    if (!ignoreOwn)
        AddOwnProjects(projects, userID);
    for (HObject* entry : NewestEntries("Project")) {
        const uint32_t pid = entry->GetProperty("PID")->GetDWord();
        // A project already in the set needs no comment lookup. One whose newest comment is gone
        // can still enter through an older entry.
        if (!projects.Contains(pid) &&
            HProjectLogic::ProjectCommentExists(pid, entry->GetProperty("DID")->GetDWord(), entry->GetProperty("FID")->GetDWord()))
            projects.Add(pid);
    }
    projects.Sort(true);
    return &projects;
}

HUniqueDWordMap* GetNotifiedReports(bool ignoreOwn)
{
    static HUniqueDWordMap reports;
    reports.RemoveAll();
    const uint32_t userID = RequireLoginUserID();
    const std::vector<NotifiedReport> commented = CollectCommentedReports();
    size_t next = 0;
    if (!ignoreOwn)
        MergeOwnReports(reports, commented, next, userID);
    // next is 0 when own reports are ignored, so the whole vector is added; otherwise only what is
    // older than, or as old as, the last own report remains.
    for (; next < commented.size(); ++next)
        reports.Add(commented[next].id, commented[next].time);
    return &reports;
}

HPersonalNotifiedMail* GetNotifiedMail()
{
    return HAlertLogic::GetNotifiedMail();
}

HPersonalPrivateMessages* GetPrivateMessages(int variant)
{
    return HAlertLogic::GetPrivateMessages(variant);
}

HPersonalPublicMessages* GetPublicMessages(int variant)
{
    return HAlertLogic::GetPublicMessages(variant);
}

void SetNotifiedMailRows(int32_t rows)
{
    HAlertLogic::SetNotifiedMailRows(rows);
}

void SetPrivateMessagesRows(int32_t rows)
{
    HAlertLogic::SetPrivateMessagesRows(rows);
}

void SetPublicMessagesRows(int32_t rows)
{
    HAlertLogic::SetPublicMessagesRows(rows);
}

} // namespace HPersonalLogic
