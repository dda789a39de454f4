// The task database's first notifications (see DBTaskNotifications.h).
#include "QVObject/db/notify/DBTaskNotifications.h"

#include <string>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/tasks/DBTaskWizard.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The event kinds of the three conditions.
constexpr int32_t kAssigned = 11;
constexpr int32_t kModified = 2;
constexpr int32_t kCommented = 10;

} // namespace

void AddTaskNotifications(uint32_t did, const HDBTaskFieldIDs& fields)
{
    HObject* inner = GetDatabaseInner(did, 0);
    const struct {
        const char* key;
        int32_t type;
    } conditions[] = {
        {"CondAssign", kAssigned},
        {"CondModify", kModified},
        {"CondAddComment", kCommented},
    };
    const std::string subject = CustomAppText("NotifySubject");
    const std::string worker = "F" + std::to_string(fields.worker);
    for (const auto& one : conditions) {
        HDBNotificationCondition* condition = GetOrCreateNotificationConditions(inner)->NewCondition();
        condition->SetName(CustomAppText(one.key).c_str());
        condition->SetType(one.type);
        condition->SetFIDText("");
        condition->SetValue(HValue().SetString(""));
        condition->SetExpr("");
        condition->SetProperty("DaySpanExpr", "");
        condition->SetProperty("Footer", "");
        condition->SetFlags(0, 1);
        condition->SetProperty("DaySpanValue", 1);
        condition->SetProperty("DayValue", 0);
        for (const char* flag : {"Event", "URL", "Record"})
            condition->SetProperty(flag, 1);
        condition->SetSubject(subject.c_str());
        condition->AddInternalUID(HValue().SetString(worker.c_str()));
        for (uint32_t fid : {fields.subject, fields.status, fields.worker, fields.starting, fields.deadline}) {
            if (fid != 0)
                condition->AddFID(fid);
        }
    }
    InterfaceOf<HTarget>(GetChildObject(inner, "Notification", IFACE_TARGET, "Object"))->SetProperty("Exec", 1);
}
