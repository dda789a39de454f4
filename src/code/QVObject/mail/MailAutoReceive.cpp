// Automatic receiving (see MailAutoReceive.h). The slot is written to the
// schedule file before any user is received, so a run that fails or takes
// long never makes the next task run take the same slot again.
#include "QVObject/mail/MailAutoReceive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "QVObject/common/HQVModules.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/shell/ErrorLog.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "platform/ShareMode.h"
#include "script/HScriptHost.h"

namespace {

// Runs the scheduled receiving of mail: it decides whether a slot is due and, if so, receives for
// the users who can. RunMailAutoReceiveTask reads the settings, opens the schedule file, compares
// the stored slot start with the clock, stores the new slot and calls AutoReceiveAllUsers. That
// method collects the user ids first and then calls ReceiveForUser for each, where failures are
// caught and logged. The HAutoReceiveFile object lives until the task returns, so the file stays
// held during the receiving too.
constexpr int kServerError = 101;
constexpr int kDefaultInterval = 60;
constexpr int kShortestInterval = 10;
// With 10 ms between tries, 1,000 tries make a wait of about ten seconds before opening is given
// up.
constexpr int kOpenTries = 1000;
constexpr int kRetryMilliseconds = 10;
constexpr time_t kDay = 86400;
// This and the next value are in seconds and work together: after an hour or more without a run, a
// slot that began over ten minutes ago is not received any more.
constexpr time_t kLongAbsence = 3600;
constexpr time_t kLateStart = 600;
constexpr int kFileCauseDiskFull = 9;

HBasicString<> ScheduleFolder()
{
    HBasicString<> folder;
    folder.Format("%s%s/%s", GetUserDirectory().GetText(), GetDataFolderName(), "mail");
    return folder;
}

HBasicString<> ScheduleFilePath()
{
    HBasicString<> path;
    path.Format("%s/%s", ScheduleFolder().GetText(), "autoReceive");
    return path;
}

// A user with a personal store and an account that can receive.
bool HasReceivingAccount(HObject* user)
{
    if (user->GetProperty("Suspend")->GetInt() != 0 || !HasPersonalStore(user->GetID()))
        return false;
    HCollection* accounts = InterfaceOf<HCollection>(GetMailAccountList(user));
    // A null collection gives a null iterator, which ends the loop at once. The first account that
    // can receive settles the answer.
    for (HIterator* it = accounts ? accounts->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* account = it->GetNext();
        ReceiveAccountSettings settings;
        if (account && !IsMailAccountSuspended(account) &&
            ReadAccountReceiveSettings(account, user->GetID(), settings, 0, 0) == 1)
            return true;
    }
    return false;
}

std::vector<uint32_t> ReceivingUsers()
{
    // Ids are collected instead of object pointers, because the stores are committed and reopened
    // before the ids are used.
    std::vector<uint32_t> ids;
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* user = it->GetNext();
        if (user && HasReceivingAccount(user))
            ids.push_back(user->GetID());
    }
    return ids;
}

void RemoveRequestParameter(const char* name)
{
    HProperties& parameters = GetScriptHost().GetRequestParameters();
    HProperties::Position at = nullptr;
    if (parameters.Find(name, &at) && at)
        parameters.DeleteAt(at);
}

// One user's run as login user; the stores are given up afterwards, with
// what the run committed and nothing more.
void ReceiveForUser(uint32_t userID)
{
    int code = 0;
    try {
        // Without this hook the run cannot change to another user's stores, so it fails with 101
        // before receiving anything.
        if (!GetMailStoreHooks().reopenStores)
            HTHROW(HServerException, kServerError);
        ReopenPersonalStore(userID);
        ReceiveMails(0, 0);
        CommitPersonalStore();
    } catch (...) {
        code = CurrentMailRunErrorCode();
    }
    if (code == 0)
        return;
    // The request parameters are shared by the runs of all users, so a value left from a failed
    // run would still be there for the next one.
    RemoveRequestParameter("MailAddress");
    DropPersonalStore();
    LogMailError(userID, 0, "AutoReceive", code);
}

} // namespace

HAutoReceiveFile::~HAutoReceiveFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

void GetAutoReceiveSettings(int& disabled, int& interval)
{
    HGeneralServer* server = GetGeneralServer();
    disabled = server->IsAutoReceiveDisabled() ? 1 : 0;
    const int32_t configured = server->GetAutoReceiveInterval();
    // A value of 0 or less leaves the caller's preset in place. 5 becomes 10, and 30 stays 30.
    if (configured > 0)
        interval = configured < kShortestInterval ? kShortestInterval : configured;
    HQVModules modules;
    // The order matters: the property is read only after the configuration object has been found.
    if (!modules.IsAvailable("Mail") || !FindMailConfigObject() ||
        FindMailConfigObject()->GetProperty("EnableAutoReceive")->GetInt() == 0)
        disabled = 1;
}

int GetAutoReceiveMinuteOffset()
{
    const char* folder = std::getenv("X_TARVEX_QUADEN_USER_DIR");
    const char* slash = folder ? std::strrchr(folder, '/') : nullptr;
    if (!slash || !slash[1])
        return 0;
    // The check above ensures one character after the slash, so slash + 2 is at most the
    // terminating zero. A folder ending in "/u75" gives 75 % 60 = 15; without digits the result is
    // 0.
    return static_cast<int>(std::strtoul(slash + 2, nullptr, 10) % 60);
}

int OpenAutoReceiveFile(HAutoReceiveFile& file)
{
    if (!CreateDirectoryPath(ScheduleFolder().GetText(), true))
        HTHROW(HServerException, kServerError);
    const HBasicString<> path = ScheduleFilePath();
    int fd = -1;
    RetryWithWait(kOpenTries, kRetryMilliseconds, [&] {
        fd = OpenWithShareMode(path.GetText(), O_RDWR | O_CREAT, ShareMode::DenyReadWrite, 0600);
        // True ends the retries: either the file is open, or the error is not the one that means
        // another holder, and waiting would not help.
        return fd >= 0 || errno != ETXTBSY;
    });
    if (fd < 0)
        return 0;
    // An earlier descriptor is closed only once the new one is open, so a failed attempt leaves
    // the object as it was.
    if (file.m_fd >= 0)
        close(file.m_fd);
    file.m_fd = fd;
    return 1;
}

int ReadAutoReceiveTime(HAutoReceiveFile& file, time_t& time)
{
    // Cleared first, so that an empty, short or non-positive record reads as 0, which the task
    // treats as a first run.
    time = 0;
    int32_t stored = 0;
    if (file.m_fd < 0 || pread(file.m_fd, &stored, sizeof stored, 0) != static_cast<ssize_t>(sizeof stored) ||
        stored <= 0)
        return 0;
    time = stored;
    return 1;
}

void WriteAutoReceiveTime(HAutoReceiveFile& file, time_t time)
{
    const int32_t stored = static_cast<int32_t>(time);
    if (file.m_fd < 0 || pwrite(file.m_fd, &stored, sizeof stored, 0) != static_cast<ssize_t>(sizeof stored))
        HTHROW(HServerException, kServerError);
}

void RemoveAutoReceiveFile()
{
    unlink(ScheduleFilePath().GetText());
}

time_t GetAutoReceiveSlotTime(int offset, int interval, time_t now)
{
    struct tm local;
    localtime_r(&now, &local);
    local.tm_hour = 0;
    local.tm_min = offset;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time applies at that midnight, instead of taking over
    // the state at now.
    local.tm_isdst = -1;
    time_t base = mktime(&local);
    if (now < base)
        base -= kDay;
    const time_t span = static_cast<time_t>(interval) * 60;
    // Integer division drops the unfinished slot. With offset 15 and interval 60, 10:40 is 37,500
    // s after 00:15; 37,500 / 3,600 is 10, so the slot starts at 10:15.
    return base + (now - base) / span * span;
}

int HasPersonalStore(uint32_t userID)
{
    HBasicString<> path;
    struct stat status;
    return MakeDatabasePath(path, "personal", userID, nullptr) && stat(path.GetText(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

void AutoReceiveAllUsers()
{
    const std::vector<uint32_t> users = ReceivingUsers();
    // Ends the work on the stores used for listing before the first user's run opens his own.
    CommitPersonalStore();
    for (uint32_t userID : users)
        ReceiveForUser(userID);
}

void LogMailError(uint32_t userID, uint32_t elementID, const char* name, int code)
{
    HBasicString<> line;
    if (elementID)
        line.Format("%s Error: UID=%lu, MID=%lu, ErrorCode=%d", name, static_cast<unsigned long>(userID),
                    static_cast<unsigned long>(elementID), code);
    else
        line.Format("%s Error: UID=%lu, ErrorCode=%d", name, static_cast<unsigned long>(userID), code);
    WriteErrorLog(line.GetText());
}

int CurrentMailRunErrorCode()
{
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none active, this statement would terminate the program.
        throw;
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const HBadAllocException&) {
        return 2;
    } catch (const HFileException& e) {
        // Handlers are tried from top to bottom, so this one must stay above the general
        // HToolsException handler to give file errors their own codes.
        return e.GetCause() == kFileCauseDiskFull ? 4 : 3;
    } catch (const HToolsException& e) {
        return e.GetCode();
    } catch (int code) {
        return code;
    } catch (...) {
        return kServerError;
    }
}

bool RunMailAutoReceiveTask(const std::function<time_t()>& clock)
{
    int disabled = 0;
    int interval = kDefaultInterval;
    GetAutoReceiveSettings(disabled, interval);
    if (disabled)
        return false;
    const int offset = GetAutoReceiveMinuteOffset();
    HAutoReceiveFile file;
    if (!OpenAutoReceiveFile(file))
        HTHROW(HServerException, kServerError);
    time_t last = 0;
    ReadAutoReceiveTime(file, last);
    // The clock is read after the file is open, since opening may have waited for another run that
    // stored a newer slot.
    const time_t now = clock();
    const time_t span = static_cast<time_t>(interval) * 60;
    // Counts whole intervals since the last slot. With 60 minutes and a last slot of 10:15, 11:10
    // gives 0, 11:20 gives 1 and 12:20 gives 2.
    const time_t due = (now - last) / span;
    if (due == 0)
        return false;
    if (due == 1) {
        // Adds one interval to the old slot instead of storing now, so late starts do not shift
        // the schedule: a run at 11:20 stores 11:15.
        WriteAutoReceiveTime(file, last + span);
    } else {
        // First run, a missed slot, or a clock set back: the current slot.
        const time_t slot = GetAutoReceiveSlotTime(offset, interval, now);
        WriteAutoReceiveTime(file, slot);
        // The slot is already stored here, so skipping it also keeps later starts from taking it.
        // With hourly slots at minute 15 and a last slot of 08:15, a start at 11:40 is 25 minutes
        // late and receives nothing, while one at 11:20 receives.
        if (last != 0 && now - last >= kLongAbsence && now - slot > kLateStart)
            return false;
    }
    AutoReceiveAllUsers();
    return true;
}
