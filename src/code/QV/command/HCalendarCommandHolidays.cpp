// The "Calendar" handlers of holidays, anniversaries and iCalendar export
// (see HCalendarCommand.h). Holidays are the installation's, changed by the
// administrator; anniversaries are the logged-in user's own; the export is
// a download of one user's schedule that the command writes itself.
#include "QV/command/HCalendarCommand.h"

#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/ICalendarExport.h"
#include "QVObject/schedule/ScheduleCsvImport.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HServerServices.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kOtherUser = 10103;
constexpr int kNoServer = 501;
constexpr int kNoStore = 501;
constexpr int kMaxImportRows = 100000;
constexpr int kScheduleOff = 14336;
constexpr int kExportNotAllowed = 14334;
constexpr int kExportNotUsed = 14335;

std::string RequestText(const char* name)
{
    return RequestParameter(name).GetString();
}

// Every request parameter named "Item" (any ASCII case), in request order,
// as a date.
std::vector<HDate> RequestItemDates()
{
    std::vector<HDate> dates;
    const HProperties& args = GetRequestArgs();
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), "Item") == 0)
            dates.push_back(*item->GetValue().GetDate());
    }
    return dates;
}

void LogExport(const char* text)
{
    HLogger::GetInstance().Write(HLogger::kNotify, "Calendar", "ExportICalendar", text);
}

// The export acts as the exported user while it reads; the request's own
// user comes back when it fails before the download, and nobody is left
// acting once the stores were given up for it.
class ExportActingUser {
public:
    ExportActingUser(HQVSystem& system, HObject* user) : m_system(system), m_previous(system.GetLoginUser())
    {
        m_system.SetActingUser(user);
    }
    ~ExportActingUser() { m_system.SetActingUser(m_released ? nullptr : m_previous); }
    ExportActingUser(const ExportActingUser&) = delete;
    ExportActingUser& operator=(const ExportActingUser&) = delete;
    void Released() { m_released = true; }

private:
    HQVSystem& m_system;
    HObject* m_previous;
    bool m_released = false;
};

void WriteHeadLine(const char* line)
{
    GetPageOutput().WriteHead(line, static_cast<int>(std::char_traits<char>::length(line)));
}

} // namespace

const HValue* HCalendarCommand::AddHoliday(HArgs&)
{
    ::AddHoliday(*LookupValue("HDate").GetDate(), RequestText("Name"));
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyHoliday(HArgs&)
{
    ::ModifyHoliday(*LookupValue("HDate").GetDate(), RequestText("Name"));
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteHolidays(HArgs&)
{
    for (const HDate& date : RequestItemDates())
        DeleteHoliday(date);
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteAllHolidays(HArgs&)
{
    HDate first = HDate::None();
    first.Set(RequestParameter("Year").GetInt(), 1, 1);
    DeleteHolidaysOfYear(first);
    return CommandNull();
}

const HValue* HCalendarCommand::ImportHolidayCSV(HArgs& args)
{
    // Before the file is read: the import removes the file afterwards.
    RequireAdministratorPost();
    const bool overwrite = CommandArgInt(args, 0) != 0;
    // Rows of month and day only take the year of the page's "Date".
    const HDate importDate = *LookupValue("Date").GetDate();
    const int rejected = ImportCSVFile(
        "Calendar", "Calendar", "Holiday", RequestText("fencoding").c_str(), RequestParameter("ItemName").GetInt() != 0,
        [&](const HCsvRow& row) { return ImportHolidayCSVRow(row, importDate, overwrite); }, kMaxImportRows);
    if (rejected < 0)
        HTHROW(HServerException, kNoStore);
    return CommandInt(rejected);
}

const HValue* HCalendarCommand::GetHolidayCSVFromNet(HArgs&)
{
    // The download replaces the installation's holiday data file.
    RequireAdministratorPost();
    ImportHolidays();
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserAnniversary(HArgs&)
{
    AddAnniversary(RequestParameter("Month").GetInt(), RequestParameter("Day").GetInt(), RequestText("Name"));
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteUserAnniversaries(HArgs&)
{
    // An invalid month or day stops the walk (10401); earlier ones stay removed.
    for (const HDate& date : RequestItemDates())
        DeleteAnniversary(date.month, date.day);
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteAllUserAnniversaries(HArgs&)
{
    DeleteAllAnniversaries();
    return CommandNull();
}

const HValue* HCalendarCommand::ImportUserAnniversaryCSV(HArgs&)
{
    HBasicString<> name;
    name.Format("%lu/Anniversary", static_cast<unsigned long>(RequireLoginUserID()));
    // The rows write the user's own store, which each failed row rolls back.
    const int rejected =
        ImportCSVFile("Personal", "Personal", name.GetText(), RequestText("fencoding").c_str(),
                      RequestParameter("ItemName").GetInt() != 0, ImportAnniversaryCSVRow, kMaxImportRows);
    if (rejected < 0)
        HTHROW(HServerException, kNoStore);
    return CommandInt(rejected);
}

const HValue* HCalendarCommand::SetIcalAllow(HArgs& args)
{
    ::SetIcalAllow(CommandArgID(args, 0), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HCalendarCommand::SetIcalUse(HArgs& args)
{
    ::SetIcalUse(CommandArgID(args, 0), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HCalendarCommand::SetIcalPublicUrlKey(HArgs& args)
{
    ::SetIcalPublicUrlKey(CommandArgID(args, 0), CommandArgInt(args, 1) != 0);
    return CommandNull();
}

const HValue* HCalendarCommand::GetIcalPublicUrl(HArgs&)
{
    return CommandText(::GetIcalPublicUrl().c_str());
}

const HValue* HCalendarCommand::ExportAsICal(HArgs& args)
{
    const uint32_t userId = CommandArgID(args, 0);
    // One's own schedule, or any for the administrator: the export reads
    // as the exported user, private events included.
    if (userId != RequireLoginUserID() && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUser);
    HQVSystem* system = GetQVSystem();
    HObject* user = GetItemByID(system->GetObject("Users"), userId, IFACE_TARGET);
    ExportActingUser acting(*system, user);
    HQVModules modules;
    if (!modules.IsUsable("Schedule")) {
        LogExport("スケジュールが無効");
        HTHROW(HQVException, kScheduleOff);
    }
    HObject* config = user->GetObject("Config");
    HObject* ical = config ? config->GetObject("Ical") : nullptr;
    if (!ical || ical->GetProperty("Allow")->GetInt() == 0) {
        LogExport("システム設定のiCalendar形式での出力が無効");
        HTHROW(HQVException, kExportNotAllowed);
    }
    if (ical->GetProperty("Use")->GetInt() == 0) {
        LogExport("個人設定のiCalendar形式での出力が無効");
        HTHROW(HQVException, kExportNotUsed);
    }
    const HDate today = GetRequestDateTime().date;
    HDate from = today;
    from.PrevWeekday(-1);
    HDate to = today;
    to.NextYear(today.month, today.day);
    std::vector<ICalEventRecord> records;
    CollectICalEvents(userId, from, to, records);
    HBasicString<> period;
    period.Format("(出力された期間)%d/%d/%d～%d/%d/%d", from.year, from.month, from.day, to.year, to.month, to.day);
    LogExport(period.GetText());

    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, kNoServer);
    // Every store read is done: the stores go before the download.
    system->Close();
    system->CloseMainStoreForRequest();
    acting.Released();
    server->WriteSecurityHeaders("nosniff");
    WriteHeadLine("Content-Disposition: attachment; filename=\"icalendar.ics\"\r\n");
    WriteHeadLine("Content-Type: text/calendar; charset=UTF-8\r\n");
    server->MarkHeaderWritten();
    WriteHeadLine("\r\n");
    GetPageOutput().BeginBinaryOutput();
    WriteICalendar(records);
    return CommandNull();
}
