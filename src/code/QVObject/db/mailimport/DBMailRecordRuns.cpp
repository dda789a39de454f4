// The runs of the mail-to-record import (see DBMailRecordRuns.h). The
// receiver gives up and takes back the stores around the network work, so
// every stored object is fetched again by the database id afterwards.
#include "QVObject/db/mailimport/DBMailRecordRuns.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/mailimport/DBMailRecordForms.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordReceiver.h"
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotSetUp = 13680;
constexpr uint32_t kCreateRight = 4;

// The settings a run may use: switched on, and their "Access", when they
// have one, admits the acting user.
HDBMailRecordConf* RequireRunnableConf(uint32_t did)
{
    RequireLoginUser();
    HDBMailRecordConf* conf = FindMailRecordConfByDID(did);
    if (!conf || !conf->IsValid())
        HTHROW(HQVException, kNotSetUp);
    // Settings without an "Access" object are open to each logged-in user at this point. With one,
    // IsValid must be non-zero and Deny zero; a refusal gives the same 13680 as settings that are
    // missing or switched off.
    if (HObject* access = conf->HTarget::GetObject("Access")) {
        if (access->GetProperty("IsValid")->GetInt() == 0 || access->GetProperty("Deny")->GetInt() != 0)
            HTHROW(HQVException, kNotSetUp);
    }
    return conf;
}

HObject* SessionRoot()
{
    return GetGeneralSystem()->GetObject("Session");
}

int32_t RequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

} // namespace

// Checks rights and session, receives under the lock, writes the records, then stores the time and
// the number left over. Returns the number of records written.
int32_t ReceiveMailRecords(uint32_t did)
{
    HDBMailRecordConf* conf = RequireRunnableConf(did);
    RequireRecordRight(did, kCreateRight, nullptr);
    // Tested before the network work, because KeepMailReceiveResults would otherwise fail only
    // after the records had been written.
    if (!SessionRoot())
        HTHROW(HServerException, kServerError);
    // Held until the function returns, so it covers receiving, writing and the counters.
    // RemoveMailRecordMails and CheckNewMailRecordMails open theirs with the same key.
    const HReceiveLock lock = OpenReceiveLock("DB", did, 0);
    HDBDraftKey key(nullptr);
    HDBMailRecordReceiver receiver(did, conf);
    receiver.Receive(key);
    int32_t written = 0;
    // conf is not used after Receive. If the settings are gone by now, the run ends with 13680 and
    // no record is written.
    if (HDBMailRecordConf* again = FindMailRecordConfByDID(did)) {
        HDBMailRecordWriter writer(did, *again);
        written = writer.WriteAll();
    } else {
        HTHROW(HQVException, kNotSetUp);
    }
    // The writer's commits may have reloaded the database's store.
    auto* info = InterfaceOf<HTarget>(GetMailReceivedInfoByDID(did));
    if (!info)
        HTHROW(HServerException, kServerError);
    info->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    info->SetProperty("NewMailCheckTime", HValue().SetTimeStamp(RequestTime()));
    // Mails that became no record and were not deleted as not admitted: 10 mails, 2 deleted and 5
    // written leave 3. The widening to int64_t keeps the subtraction signed.
    info->SetProperty("NewMailCount", static_cast<int>(static_cast<int64_t>(receiver.GetMailCount()) -
                                                       receiver.GetDeletedNotAdmittedCount() - written));
    KeepMailReceiveResults(SessionRoot(), did, written, receiver);
    return written;
}

int32_t RemoveMailRecordMails(uint32_t did, const std::vector<std::string>& uids)
{
    HDBMailRecordConf* conf = RequireRunnableConf(did);
    // Whoever may run the import may delete the mails it did not take.
    RequireRecordRight(did, kCreateRight, nullptr);
    const HReceiveLock lock = OpenReceiveLock("DB", did, 0);
    HDBMailRecordRemover remover(did, conf);
    const int32_t removed = remover.Remove(uids);
    GetDatabaseInner(did, 0);
    return removed;
}

// Returns the number of new mails, or -1 for "unknown" or when checking is switched off. Settings
// or rights that fail in RequireRunnableConf still throw.
int32_t CheckNewMailRecordMails(uint32_t did)
{
    HDBMailRecordConf* conf = RequireRunnableConf(did);
    const int32_t interval = conf->HTarget::GetProperty("NewMailCheckInterval")->GetInt();
    if (interval == 0)
        return -1;
    HObject* info = conf->HTarget::GetObject("ReceivedInfo");
    const HValue* checked = info ? info->GetProperty("NewMailCheckTime") : nullptr;
    // Without a stored time the last check counts as 0, which makes a check due at once.
    const int64_t last = checked && checked->GetTag() == HValue::kTimeStamp ? checked->GetTimeStamp() : 0;
    // The interval is in minutes. With 5 and a last check at 1000 s, requests up to 1299 get the
    // stored count and the one at 1300 asks the server. The 64-bit product cannot overflow.
    if (RequestTime() < last + static_cast<int64_t>(interval) * 60) {
        const HValue* count = info ? info->GetProperty("NewMailCount") : nullptr;
        return count && !count->IsEmpty() ? count->GetInt() : -1;
    }
    int32_t count = -1;
    // The lock lives only in this block and is released before the result is stored. A throw
    // returns without a new check time, so the next request tries again.
    try {
        const HReceiveLock lock = OpenReceiveLock("DB", did, 0);
        HDBMailRecordReceiver receiver(did, conf);
        count = receiver.CheckNewMail();
    } catch (...) {
        // a busy lock or a failed exchange answers "unknown"
        return -1;
    }
    auto* target = InterfaceOf<HTarget>(GetMailReceivedInfoByDID(did));
    if (!target)
        return -1;
    // The time is stored for a negative count too. NewMailCount is then removed, so requests
    // within the interval answer -1 without asking the server.
    target->SetProperty("NewMailCheckTime", HValue().SetTimeStamp(RequestTime()));
    if (count < 0)
        target->RemoveProperty("NewMailCount");
    else
        target->SetProperty("NewMailCount", count);
    return count;
}
