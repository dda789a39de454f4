// Holidays and anniversaries (see ScheduleHolidays.h).
#include "QVObject/schedule/ScheduleHolidays.h"

#include <filesystem>
#include <fstream>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HAnniversaryMap.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/calendar/HBannerMap.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "script/HHttpResponse.h"

namespace {

// Keeps two lists of named days, one of holidays under the system's "Calendar" object and one of
// anniversaries under the user's personal calendar, and downloads fresh holiday data. Both lists
// share the same entry helpers, which key an entry by date; anniversaries are first mapped to a
// date in year 0. The import checks the whole answer before it touches the disk and leaves the
// holiday map alone. It needs the address source and the HTTP hooks installed beforehand, as both
// start out unset.
constexpr int kFolderOrFile = 101;
constexpr int kNotFound = 501;
constexpr int kDownloadFailed = 14327;
constexpr int kHttpOk = 200;

std::string (*g_holidayDataUrl)() = nullptr;
HHolidayHttpHooks g_httpHooks;

void MakeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing folder is no error for create_directories, so the outcome is judged by whether a
    // folder stands there afterwards; a plain file of that name fails here.
    if (error || !std::filesystem::is_directory(folder))
        HTHROW(HServerException, kFolderOrFile);
}

// Writes the bytes beside the file and renames them over it, so that the
// file is either the old one or the whole new one.
void ReplaceFile(const std::string& path, const ByteBuffer& bytes)
{
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (bytes.length > 0)
            out.write(bytes.Text(), static_cast<std::streamsize>(bytes.length));
        // Closing flushes the last bytes, so a full disk shows in the stream state tested next. A
        // failed open is caught by the same test, and the file must be closed before it can be
        // removed or renamed everywhere.
        out.close();
        if (!out) {
            std::filesystem::remove(partial);
            HTHROW(HServerException, kFolderOrFile);
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        HTHROW(HServerException, kFolderOrFile);
    }
}
constexpr int kNotMade = 502;
constexpr int kBadDate = 10401;

// A null object and one of another class both end as 501, so callers can use the result without a
// test.
HBannerMap* AsBannerMap(HObject* object)
{
    auto* map = dynamic_cast<HBannerMap*>(object);
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

HValue DateKey(const HDate& date)
{
    return HValue().SetDate(date);
}

// Month and day in year 0, the anniversaries' key year (a leap year).
HDate AnniversaryDate(int month, int day)
{
    HDate date = HDate::None();
    // 29 February passes because year 0 is a leap year; 30 February or month 13 gives 10401. Each
    // anniversary call builds its key here, so what one stores another finds.
    if (!date.Set(0, month, day))
        HTHROW(HServerException, kBadDate);
    return date;
}

std::string EntryName(HBannerMap* map, const HDate& date)
{
    HObject* entry = map->Lookup(DateKey(date));
    return entry ? entry->GetProperty("Name")->GetString() : std::string();
}

bool HasEntry(HBannerMap* map, const HDate& date)
{
    return map->Lookup(DateKey(date)) != nullptr;
}

void AddEntry(HBannerMap* map, const HDate& date, const std::string& name)
{
    HPersist* entry = CreateObjectByClassName("Object", map);
    if (!map->Add(DateKey(date), entry))
        HTHROW(HServerException, kNotMade);
    entry->SetProperty("Name", name.c_str());
}

void AddNewEntry(HBannerMap* map, const HDate& date, const std::string& name)
{
    // Tested before AddEntry creates the object, so a refused duplicate leaves the present entry
    // and its name untouched.
    if (HasEntry(map, date))
        HTHROW(HServerException, kNotMade);
    AddEntry(map, date, name);
}

void ReplaceEntry(HBannerMap* map, const HDate& date, const std::string& name)
{
    // The result is ignored on purpose: a date without an entry simply gains one. Callers that
    // require an existing entry, such as ModifyHoliday, must test for it first.
    map->RemoveKey(DateKey(date));
    AddEntry(map, date, name);
}

} // namespace

HBannerMap* GetHolidayMap()
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    if (!root)
        HTHROW(HServerException, kNotFound);
    return AsBannerMap(GetChildObject(root, "Holidays", 0, HBannerMap::kClassName));
}

HBannerMap* GetAnniversaryMap()
{
    return AsBannerMap(GetChildObject(GetPersonalCalendarObject(), "Anniversaries", 0, HAnniversaryMap::kClassName));
}

void AddHoliday(const HDate& date, const std::string& name)
{
    CheckScheduleAdministrator();
    AddNewEntry(GetHolidayMap(), date, name);
}

void ModifyHoliday(const HDate& date, const std::string& name)
{
    CheckScheduleAdministrator();
    HBannerMap* map = GetHolidayMap();
    if (!HasEntry(map, date))
        HTHROW(HServerException, kNotFound);
    ReplaceEntry(map, date, name);
}

bool DeleteHoliday(const HDate& date)
{
    CheckScheduleAdministrator();
    return GetHolidayMap()->RemoveKey(DateKey(date)) != 0;
}

void DeleteHolidaysOfYear(const HDate& date)
{
    CheckScheduleAdministrator();
    HBannerMap* map = GetHolidayMap();
    HDate day = HDate::None();
    // Tries each day of the year, so the month and day passed in do not matter: 10 May 2024 clears
    // 1 January to 31 December 2024. The walk ends when the year changes or no next day can be
    // made.
    for (bool valid = day.Set(date.year, 1, 1); valid && day.year == date.year; valid = day.NextDay())
        map->RemoveKey(DateKey(day));
}

std::string GetHolidayName(const HDate& date)
{
    return EntryName(GetHolidayMap(), date);
}

bool IsWorkday(const HDate& date)
{
    const int weekday = date.GetDayOfWeek();
    // 0 is Sunday and 6 Saturday; weekends are settled here without reading the holiday map.
    if (weekday == 0 || weekday == 6)
        return false;
    return !HasEntry(GetHolidayMap(), date);
}

void ReplaceHoliday(const HDate& date, const std::string& name)
{
    CheckScheduleAdministrator();
    ReplaceHolidayUnchecked(date, name);
}

// Callers must have settled the right to change holidays themselves, since nothing on this path
// asks for it.
void ReplaceHolidayUnchecked(const HDate& date, const std::string& name)
{
    ReplaceEntry(GetHolidayMap(), date, name);
}

void SetHolidayDataUrlSource(std::string (*source)())
{
    g_holidayDataUrl = source;
}

void SetHolidayHttpHooks(const HHolidayHttpHooks& hooks)
{
    g_httpHooks = hooks;
}

const HHolidayHttpHooks& GetHolidayHttpHooks()
{
    return g_httpHooks;
}

void ImportHolidays()
{
    const std::string url = g_holidayDataUrl ? g_holidayDataUrl() : std::string();
    if (url.empty() || !g_httpHooks.getNoCache)
        HTHROW(HQVException, kDownloadFailed);
    // A pointer, because the reference is obtained inside the try block but read after it. The
    // response must stay valid until its body has been written below.
    const HHttpResponse* response = nullptr;
    try {
        response = &g_httpHooks.getNoCache(url.c_str());
    } catch (const HServerException&) {
        HTHROW(HQVException, kDownloadFailed);
    }
    // The status is tested before completeness, so an error answer is recorded even when its body
    // was cut short. The recording hook is optional; without it the import fails with the same
    // code.
    if (response->GetStatusCode() != kHttpOk) {
        if (g_httpHooks.recordHttpError)
            g_httpHooks.recordHttpError(*response);
        HTHROW(HQVException, kDownloadFailed);
    }
    if (!response->IsComplete())
        HTHROW(HQVException, kDownloadFailed);
    const std::string folder = std::string(GetGeneralSystem()->GetFileDirectory()) + "/Calendar";
    MakeFolder(folder);
    ReplaceFile(folder + "/Holiday", response->GetBody());
}

std::string GetAutoImportHolidayMarkerPath()
{
    // Without the user folder there is no data folder to guess.
    if (GetUserDirectory().IsEmpty())
        HTHROW(HServerException, kFolderOrFile);
    const std::string folder = std::string(GetUserDirectory().GetText()) + GetDataFolderName() + "/system";
    // Creates just the folder; the marker file itself may still be missing when the path is
    // returned.
    MakeFolder(folder);
    return folder + "/autoImportHoliday";
}

HDateTime GetHolidayImportBoundary(const HDateTime& time)
{
    constexpr int32_t kTwoHours = 2 * 60 * 60;
    const int32_t stamp = time.IsValid() ? time.GetTimeT() : GetGeneralSystem()->GetRequestTime();
    HDateTime earlier = HDateTime::None();
    // The two hours come off before the month is read, so the quarter turns at 02:00 and not at
    // midnight. 1 March 01:30 becomes the last day of February and still belongs to the December
    // boundary; 1 March 02:00 becomes 00:00 that day and counts as March.
    earlier.SetTimeT(stamp - kTwoHours);
    int year = earlier.date.year;
    // Rounds down to a multiple of three: May gives 5 - 2 = 3, March. January and February give 0,
    // which stands for December of the year before.
    int month = earlier.date.month - earlier.date.month % 3;
    if (month == 0) {
        month = 12;
        --year;
    }
    HDateTime boundary = HDateTime::None();
    boundary.Set(year, month, 1, 2, 0, 0, 0);
    return boundary;
}

void AddAnniversary(int month, int day, const std::string& name)
{
    AddNewEntry(GetAnniversaryMap(), AnniversaryDate(month, day), name);
}

bool DeleteAnniversary(int month, int day)
{
    return GetAnniversaryMap()->RemoveKey(DateKey(AnniversaryDate(month, day))) != 0;
}

void DeleteAllAnniversaries()
{
    GetAnniversaryMap()->RemoveAll();
}

std::string GetAnniversaryName(int month, int day)
{
    return EntryName(GetAnniversaryMap(), AnniversaryDate(month, day));
}

void ReplaceAnniversary(int month, int day, const std::string& name)
{
    ReplaceEntry(GetAnniversaryMap(), AnniversaryDate(month, day), name);
}
