// The timed-task job. Every task is the application's own routine; this file
// only decides when it is due and keeps the tasks apart: after each task the
// stores are closed and the queued file actions dropped. A task's state file
// holds the 32-bit time of its last run at offset 0, little-endian, and is
// written only once the task's stores are committed and closed (the close
// makes the commit durable), so a run killed before that is simply due
// again.
#include "QV/batch/HTaskBatchCommand.h"

#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/CsvRowImport.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/notifymail/DBNotifyReminders.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/mail/MailAutoReceive.h"
#include "QVObject/schedule/ScheduleCsvImport.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "TXTools/files/HFile.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateTime.h"
#include "objects/calendar/HBannerMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNoStore = 501;
constexpr int kRefusedRows = 14327;
constexpr int kMaxHolidayRows = 100000;

// Read-write for this process alone, made when missing; the time of the
// last run, 0 for a file shorter than 4 bytes.
bool OpenStateFile(HFile& file, const char* path)
{
    HFileException error;
    return file.Open(path, HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                               HFile::TypeBinary | HFile::ShareExclusive,
                     &error) != 0;
}

time_t ReadStateTime(HFile& file)
{
    unsigned char bytes[4] = {};
    file.SeekToBegin();
    if (file.Read(bytes, 4) != 4)
        return 0;
    const uint32_t stamp = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<time_t>(static_cast<int32_t>(stamp));
}

void WriteStateTime(HFile& file, time_t time)
{
    const uint32_t stamp = static_cast<uint32_t>(static_cast<int32_t>(time));
    const unsigned char bytes[4] = {static_cast<unsigned char>(stamp), static_cast<unsigned char>(stamp >> 8),
                                    static_cast<unsigned char>(stamp >> 16), static_cast<unsigned char>(stamp >> 24)};
    file.SeekToBegin();
    file.Write(bytes, 4);
    file.Flush();
}

// A setting of the schedule, held by the "Calendar" store's root object.
int32_t CalendarSetting(const char* key)
{
    HObject* calendar = HSystem::GetInstance().GetObject("Calendar");
    return calendar ? calendar->GetProperty(key)->GetInt() : 0;
}

} // namespace

HTaskBatchCommand::HTaskBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_useMaintenance = false;
    m_noResultLog = true;
    m_alwaysExitMaintenance = true;
    m_logGenerations = 2;
    m_rows = {
        {"CustomApp", "Remind", &HTaskBatchCommand::RunRemind, 1, 1},
        {"Calendar", "Push", &HTaskBatchCommand::RunPush, 0, 1},
        {"Mail", "MailAutoReceive", &HTaskBatchCommand::RunMailAutoReceive, 0, 1},
        {"Calendar", "AutoImportHoliday", &HTaskBatchCommand::RunAutoImportHoliday, 0, 1},
        {"System", "Cleanup", &HTaskBatchCommand::RunCleanup, 0, 1},
    };
}

int HTaskBatchCommand::ParseOptions(HCGIArgs&)
{
    return 1;
}

bool HTaskBatchCommand::OpenLog()
{
    if (m_name.IsEmpty())
        return false;
    if (m_log.IsOpen())
        return true;
    return HBatchCommandBase::OpenLog();
}

void HTaskBatchCommand::GetLogFolder(HBasicString<>& out)
{
    out = HSystem::GetInstance().GetLogDirectory();
}

bool HTaskBatchCommand::IsDue(time_t now, time_t last, time_t duePoint)
{
    return now < last || last < duePoint;
}

bool HTaskBatchCommand::Execute(HServer&, HCGIArgs& args)
{
    HSystem& system = HSystem::GetInstance();
    bool passed = true;
    for (Row& row : m_rows) {
        try {
            row.result = (this->*row.run)(args);
            if (row.result == kFailed)
                passed = false;
            else if (row.result == kRan)
                system.Commit();
        } catch (...) {
            row.result = kFailed;
            system.Close();
            system.GetFileActions().DropFileActions();
            throw;
        }
        system.Close();
        system.GetFileActions().DropFileActions();
    }
    return passed;
}

void HTaskBatchCommand::Finish()
{
    for (const Row& row : m_rows) {
        if (!(row.result == kFailed || (row.result == kRan && row.logSuccess == 1)))
            continue;
        const char* detail = nullptr;
        if (HResourceNode* node = GetResourceNode("%s.%s.%s", "Logger", row.module, row.task))
            detail = node->GetText(row.task, true);
        HLogger::GetInstance().Write(2, row.module, row.task, detail ? detail : "");
    }
    HBatchCommandBase::Finish();
}

// The daily reminders of every database that has reminder settings. Each
// database runs with the catalogue and the main store reopened and its own
// store closed afterwards, so one database's objects are not held through
// the next; a database that fails keeps the task due.
int HTaskBatchCommand::RunRemind(HCGIArgs&)
{
    HQVSystem& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    HFile state;
    if (!OpenStateFile(state, RemindFolderPath(0).c_str()))
        return kFailed;
    const time_t now = system.GetRequestTime();
    if (!IsDue(now, ReadStateTime(state), ReminderDayStart(now)))
        return kNotDue;
    // An installation that never had the database application has no list.
    if (!FindDBRoot())
        return kNotDue;
    HObject* databases = GetRemindDBs();
    if (!InterfaceOf<HCollection>(databases))
        return kNotDue;
    std::vector<uint32_t> ids;
    EveryCollectionMember(databases, [&ids](HObject* entry) {
        if (auto* stored = InterfaceOf<HPersist>(entry))
            ids.push_back(stored->GetID());
    });
    const auto closeShared = [&system] {
        system.GetMainStore().store.Close(nullptr);
        if (HDatabase* catalogue = system.GetStore("DB"))
            catalogue->Close(nullptr);
    };
    bool passed = true;
    closeShared();
    for (uint32_t did : ids) {
        LogMessage("App(%ld) Remind ...", static_cast<long>(did));
        if (!RunAppReminders(did)) {
            LogMessage("FAULT");
            passed = false;
        }
        system.CloseDatabase(did);
        closeShared();
    }
    if (!passed)
        return kFailed;
    WriteStateTime(state, now);
    return kRan;
}

int HTaskBatchCommand::RunPush(HCGIArgs&)
{
    return kNotDue;
}

int HTaskBatchCommand::RunMailAutoReceive(HCGIArgs&)
{
    // The mail application's own task decides the slot and receives.
    const bool received =
        RunMailAutoReceiveTask([] { return static_cast<time_t>(HSystem::GetInstance().GetRequestTime()); });
    if (!received)
        return kNotDue;
    LogMessage("Run AutoReceive");
    return kRan;
}

int HTaskBatchCommand::RunAutoImportHoliday(HCGIArgs&)
{
    if (CalendarSetting("DisableAutoImportHoliday") != 0)
        return kNotDue;
    HQVSystem& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    HFile state;
    if (!OpenStateFile(state, GetAutoImportHolidayMarkerPath().c_str()))
        HTHROW(HServerException, kServerError);
    const time_t now = system.GetRequestTime();
    HDateTime present = HDateTime::None();
    present.SetTimeT(static_cast<int32_t>(now));
    const time_t duePoint = GetHolidayImportBoundary(present).GetTimeT();
    if (!IsDue(now, ReadStateTime(state), duePoint))
        return kNotDue;

    LogMessage("Run AutoImportHoliday");
    ImportHolidays();
    system.OpenForWriting("Calendar");
    auto* store = dynamic_cast<HSQLiteDatabase*>(system.GetStore("Calendar"));
    if (store && !store->IsOpen())
        system.GetObject("Calendar");
    if (!store || !store->IsOpen())
        HTHROW(HServerException, kNoStore);
    const std::string file = std::string(system.GetFileDirectory()) + "/Calendar/Holiday";
    const HDate today = present.date;
    HCsvImportReport report;
    ImportCsvRows(
        file.c_str(), "Shift_JIS", false,
        [&](const HCsvRow& row) { return ImportDownloadedHolidayRow(row, today, false); }, store, kMaxHolidayRows,
        report);
    if (!report.failures.empty())
        HTHROW(HQVException, kRefusedRows);
    system.RebuildHolidayList(CalendarSetting("ShowHoliday") != 0, InterfaceOf<HMap>(GetHolidayMap()));
    // The file says it ran only once the import is kept: a store's changes
    // become durable when it is closed after the commit.
    system.Commit();
    system.Close();
    WriteStateTime(state, now);
    return kRan;
}

int HTaskBatchCommand::RunCleanup(HCGIArgs&)
{
    return kNotDue;
}
