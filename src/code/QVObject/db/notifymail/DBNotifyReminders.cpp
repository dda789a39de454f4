// Daily reminders (see DBNotifyReminders.h).
#include "QVObject/db/notifymail/DBNotifyReminders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "QVObject/common/PropertyText.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/notify/DBRecipientRights.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/store/DatabasePath.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Queues a database's reminders at most once per reminder day, which starts at 04:00 local time.
// RunAppReminders reads the time of the last run from a small mark file, and if that lies before
// the current day's start it runs each up-to-date setting through RunSetting. That walks the
// stored records, keeps those whose date lies in the setting's range and queues an entry for their
// recipients. The mark is written last, so a run that breaks off is not counted as done.
constexpr size_t kFlushEvery = 500;

// Creates each parent in turn, then the folder itself; "/a/b" makes "/a" and then "/a/b". The
// search starts at 1 to pass over the leading slash, and a folder that already exists is no
// failure.
bool MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The value the setting's day is compared with.
const HValue* RemindValueOf(HObject* record, const std::string& fid, uint32_t fieldID)
{
    if (fid == "CTime")
        return record->GetProperty("CTime");
    if (fid == "MTime") {
        const HValue* changed = record->GetProperty("MTime");
        // A record without a modification time is reminded by its creation time.
        return changed && !changed->IsEmpty() ? changed : record->GetProperty("CTime");
    }
    return &RecordValueOf(record, fieldID);
}

// The setting's own text wins, cut to one line. Otherwise a sentence is built from field name, day
// count and direction: "CTime" with a span of 3 and "DA" gives "登録日時の3日後です".
std::string EntryText(HDBNotificationCondition& setting, HObject* inner)
{
    const std::string data = setting.GetInternalData();
    if (!data.empty())
        return OneLine(data, 200, false);
    const std::string fid = setting.GetFIDText();
    std::string name = fid == "CTime" ? "登録日時" : fid == "MTime" ? "更新日時" : PropertyText(FindField(inner, setting.GetFID()), "Name");
    return name + "の" + std::to_string(setting.GetDaySpanValue()) + (setting.GetDaySpanExpr() == "DA" ? "日後" : "日前") +
           "です";
}

void Flush()
{
    if (auto flush = GetAlertQueueHooks().flushAlertQueue)
        flush(true);
}

// Queues the entries of one setting; a setting whose field is gone or no
// date queues nothing.
void RunSetting(uint32_t did, HObject* inner, HDBNotificationCondition& setting)
{
    HValue from, to;
    if (!setting.GetRemindRange(from, to))
        return;
    const std::string fid = setting.GetFIDText();
    const uint32_t fieldID = setting.GetFID();
    const std::string text = EntryText(setting, inner);
    HGeneralSystem* system = GetGeneralSystem();
    const int32_t now = system ? system->GetRequestTime() : 0;
    HAlertQueueHooks& hooks = GetAlertQueueHooks();
    size_t queued = 0;
    auto remind = [&](HObject* record) {
        const HValue* value = RemindValueOf(record, fid, fieldID);
        // The range includes its start and excludes its end, so a value equal to `to` is not due.
        // The tag test comes before the comparisons, so that a value of another type than the
        // range is passed over rather than compared.
        if (value == nullptr || value->IsEmpty() || value->GetTag() != from.GetTag() || value->Compare(from) < 0 ||
            value->Compare(to) >= 0)
            return;
        if (!RecordMatchesConditionQuery(did, setting, record))
            return;
        // Each pass has its own set, so finding a user as a recipient does not keep him out of the
        // mention list.
        std::set<uint32_t> seen, seenMentions;
        std::vector<uint32_t> targets, mentions;
        for (const HDBNotificationRecipient& r : CollectRecipients(setting, record, seen, false))
            targets.push_back(r.userID);
        for (const HDBNotificationRecipient& r : CollectRecipients(setting, record, seenMentions, true))
            mentions.push_back(r.userID);
        if (targets.empty() && mentions.empty())
            return;
        HInternalAlertData alert;
        alert.AppName = "Library";
        alert.DBKey.SetInt(static_cast<int32_t>(did));
        alert.OID = alert.itemId = PropertyText(record, "RNumber");
        alert.CreateorID = record->GetProperty("UID")->GetDWord();
        alert.Creator = PropertyText(record, "Creater");
        // Both times are the run's, not the record's: the notice made from this entry is weighed
        // by when the reminder went out.
        alert.CTime = now;
        alert.ModifierID = 0;
        alert.Modifier = "運用管理者";
        alert.MTime = now;
        alert.Subject = setting.GetInternalSubject();
        alert.Data = text;
        HValue stamp;
        stamp.SetTimeStamp(now);
        // The order that Fill and ConditionTypeOf read: time stamp first, then condition type.
        alert.Lines = {stamp.GetString() ? stamp.GetString() : "", std::to_string(setting.GetEventType())};
        // Recipients and mentions go out through separate hooks, and an unbound hook drops its
        // part. Kind 18 leads to the reminder handler in the "Library" group.
        if (!targets.empty() && hooks.queueAlertEvent)
            hooks.queueAlertEvent(18, 0, alert, targets);
        if (!mentions.empty() && hooks.queueMentionAdd)
            hooks.queueMentionAdd(alert, mentions);
        // every due record is reminded; the queue goes out in slices
        if (++queued % kFlushEvery == 0)
            Flush();
    };
    EveryStoredRecord(inner, remind);
}

} // namespace

// Tells whether a setting may use this field, and builds the missing index of a creation time or
// date field on the way. "MTime" is accepted without one.
bool CheckRemindField(uint32_t did, const char* fid)
{
    const char* text = fid ? fid : "";
    if (std::strcmp(text, "CTime") == 0) {
        if (!GetDatabaseInner(did, 0)->GetObject("CreateTimeIndex"))
            RebuildCreateTimeIndex(did);
        return true;
    }
    if (std::strcmp(text, "MTime") == 0)
        return true;
    // Otherwise the text must be a plain field id of one to ten digits; signs, blanks and empty
    // text are refused.
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 10)
        return false;
    const uint32_t fieldID = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    HDBField* field = FindField(GetDatabaseInner(did, 0), fieldID);
    // A field that does not exist gets -1, which matches neither date type and is refused below.
    const int32_t type = field ? field->GetType() : -1;
    if (type != HDBFieldDefs::kDate && type != HDBFieldDefs::kDateTime)
        return false;
    if (!field->GetObject("Index"))
        RebuildFieldIndex(did, fieldID);
    return true;
}

time_t ReminderDayStart(time_t now)
{
    struct tm local {};
    localtime_r(&now, &local);
    // Before 04:00 the previous day still runs. At 02:30 on 1 May the day of the month becomes 0,
    // which mktime turns into 30 April, giving 30 April 04:00.
    if (local.tm_hour < 4)
        local.tm_mday -= 1;
    local.tm_hour = 4;
    local.tm_min = local.tm_sec = 0;
    // Lets mktime work out whether summer time applies at 04:00, which may differ from `now` on
    // the day the clocks change.
    local.tm_isdst = -1;
    return mktime(&local);
}

// Also creates the folders, so the caller can open the file at once. Database 0 has its mark in
// "qv", the others in a file named by their id under "db".
std::string RemindFolderPath(uint32_t did)
{
    // Without the user folder there is no data folder to guess.
    if (GetUserDirectory().IsEmpty())
        HTHROW(HServerException, 101);
    const std::string remind = std::string(GetUserDirectory().GetText()) + GetDataFolderName() + "/remind";
    if (!MakeFolders(remind + "/db"))
        HTHROW(HServerException, 101);
    return did == 0 ? remind + "/qv" : remind + "/db/" + std::to_string(did);
}

bool RunAppReminders(uint32_t did)
{
    const std::string path = RemindFolderPath(did);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    HGeneralSystem* system = GetGeneralSystem();
    const time_t now = system ? system->GetRequestTime() : time(nullptr);
    uint32_t last = 0;
    // A new or short file gives fewer bytes than needed and counts as no earlier run.
    const bool valid = pread(fd, &last, sizeof last, 0) == static_cast<ssize_t>(sizeof last);
    // With a day start of 04:00 today, a mark from 05:00 today ends the call at 09:00, while one
    // from 23:00 yesterday lets it run. A mark later than `now`, as after the clock was set back,
    // is ignored rather than blocking reminders until then.
    if (valid && static_cast<time_t>(last) <= now && static_cast<time_t>(last) >= ReminderDayStart(now)) {
        close(fd);
        return true;
    }
    // Closes the file as well, so it has to be the last use of `fd` on any path. The result is
    // false when the mark could not be written in full.
    auto writeMark = [&] {
        const uint32_t stamp = static_cast<uint32_t>(now);
        const bool written = pwrite(fd, &stamp, sizeof stamp, 0) == static_cast<ssize_t>(sizeof stamp);
        close(fd);
        return written;
    };
    HObject* inner = GetDatabaseInner(did, 0);
    HDBNotificationConditionList* settings = FindRemindSettings(inner);
    // Having no settings counts as a finished run, so later calls that day stop at the mark.
    if (settings == nullptr)
        return writeMark();
    // Only ids are kept, because the loop below closes the database after each setting and
    // pointers into it must not be carried over.
    std::vector<uint32_t> ids;
    EveryCollectionMember(settings, [&](HObject* member) {
        auto* setting = dynamic_cast<HDBNotificationCondition*>(member);
        if (setting && setting->IsUpToDate())
            ids.push_back(setting->GetID());
    });
    for (uint32_t id : ids) {
        // Fetched anew in each round for that reason. If the settings are gone by now, the call
        // fails without a mark and the next one starts over.
        inner = GetDatabaseInner(did, 0);
        settings = FindRemindSettings(inner);
        if (settings == nullptr) {
            close(fd);
            return false;
        }
        // A setting removed since the ids were collected is passed over.
        if (HDBNotificationCondition* setting = settings->GetCondition(id))
            RunSetting(did, inner, *setting);
        // From here on `inner`, `settings` and `setting` must not be used until they are fetched
        // again.
        CommitAndCloseDatabase(did);
        Flush();
    }
    return writeMark();
}
