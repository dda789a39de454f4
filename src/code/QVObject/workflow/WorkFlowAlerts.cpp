// The workflow's notification records and notice history (see
// WorkFlowAlerts.h).
#include "QVObject/workflow/WorkFlowAlerts.h"

#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

void FillWorkFlowAlertData(HInternalAlertData& alert, HObject* work, uint32_t userID)
{
    HObject* titles = work->GetObject("Titles");
    HObject* step = titles ? FindStepForUser(titles, userID) : nullptr;
    alert.AppName = "WorkFlow";
    // The entry names the request by its item id alone; the list shows the
    // form's name as the title and the request's subject below it.
    alert.OID = "0";
    alert.itemId = "w-" + std::to_string(work->GetID()) + "-" + std::to_string(step ? step->GetID() : 0);
    alert.Subject = PropertyText(work, "Name");
    alert.Data = PropertyText(work, "Subject");
    alert.CreateorID = work->GetProperty("UID")->GetDWord();
    alert.Creator = PropertyText(work, "User");
    alert.CTime = work->GetProperty("TimeStamp")->GetTimeStamp();
    alert.Lines.push_back(std::to_string(GetCurrentType(work, userID)));
}

void QueueWorkMention(HObject* work, uint32_t userID)
{
    auto queue = GetAlertQueueHooks().queueMentionAdd;
    if (!queue)
        return;
    HInternalAlertData alert;
    FillWorkFlowAlertData(alert, work, userID);
    queue(alert, {userID});
}

void RemoveWorkFlowNotifications(uint32_t requestID)
{
    if (auto remove = GetAlertQueueHooks().removeWorkFlowNotifications)
        remove(requestID);
}

void RemoveItemNotifications(const char* kind, uint32_t itemID, uint32_t subID)
{
    if (auto remove = GetAlertQueueHooks().removeItemNotifications)
        remove(kind, itemID, subID);
}

HObject* AddNoticeHistory(const char* kind, uint32_t itemID, int32_t time)
{
    auto add = GetAlertQueueHooks().addNoticeHistory;
    return add ? add(kind, itemID, time) : nullptr;
}

void RecordHandlingNotice(HObject* work, uint32_t stepID, const char* result, bool decided)
{
    if (HObject* entry = AddNoticeHistory("WorkFlow", work->GetID(), GetGeneralSystem()->GetRequestTime())) {
        if (decided)
            entry->SetProperty("Decision", HValue().SetInt(1));
        entry->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(work->GetID())));
        entry->SetProperty("Result", result);
    }
    RemoveItemNotifications("Workflow", work->GetID(), stepID);
}
