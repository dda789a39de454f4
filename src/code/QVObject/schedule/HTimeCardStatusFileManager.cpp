// The time card's status files: stamps, the mirror of an edited card and the
// state read back. A stamp first drops the older files of its code, so a
// folder holds at most the current card day's files.
#include "QVObject/schedule/HTimeCardStatusFileManager.h"

#include <cstdio>
#include <cstring>

#include "QVObject/schedule/CardDay.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr const char* kArrival = "01";
constexpr const char* kLeaving = "02";
constexpr const char* kGoingOut = "03";

}  // namespace

HTimeCardStatusFileManager& HTimeCardStatusFileManager::GetInstance()
{
    static HTimeCardStatusFileManager instance;
    return instance;
}

std::string HTimeCardStatusFileManager::FormatStampFileName(const HDate& date, const HTime& time, const char* code)
{
    char name[64];
    snprintf(name, sizeof name, "%04d%02d%02d%02d%02d.%s", date.year, date.month, date.day, time.hour, time.minute,
             code);
    return name;
}

void HTimeCardStatusFileManager::CreateStampFile(uint32_t userId, const HDate& cardDate, const HTime& time,
                                                 int dateHour, const char* code)
{
    const HDate calendarDate = time.hour < dateHour ? AddDays(cardDate, 1) : cardDate;
    AddCreateFile(kFolderWord, userId, FormatStampFileName(calendarDate, time, code).c_str());
}

bool HTimeCardStatusFileManager::StampTimeCardFile(uint32_t userId, const char* kind, const HDate& cardDate,
                                                   const HTime& time, int dateHour)
{
    struct KindCode {
        const char* kind;
        const char* removedCode;  // null: every older file
        const char* createdCode;  // null: no file of its own
    };
    static constexpr KindCode kKinds[] = {
        {"In", kGoingOut, nullptr},
        {"PIn", nullptr, kArrival},
        {"POut", kLeaving, kLeaving},
        {"Out", kGoingOut, kGoingOut},
    };
    const HDate nextDay = AddDays(cardDate, 1);
    for (const KindCode& entry : kKinds) {
        if (StrICmp(kind, entry.kind) != 0)
            continue;
        RemoveOlderStamps(userId, nextDay, dateHour, entry.removedCode);
        if (entry.createdCode)
            CreateStampFile(userId, cardDate, time, dateHour, entry.createdCode);
        return true;
    }
    return false;
}

void HTimeCardStatusFileManager::RemoveOlderStamps(uint32_t userId, const HDate& boundDate, int dateHour,
                                                   const char* code)
{
    const std::string pattern = code ? std::string("*.") + code : std::string("*");
    const std::string bound = FormatCardDayBound(boundDate, dateHour);
    for (const std::string& name : ListStatusFiles(kFolderWord, userId, pattern.c_str()))
        if (IsNamedBefore(name, bound))
            AddRemoveFile(kFolderWord, userId, name.c_str());
}

void HTimeCardStatusFileManager::KeepCardDayFiles(std::vector<std::string>& names, const HDate& date,
                                                  const HTime& time, int dateHour)
{
    const HDate first = GetCardDate(date, time, dateHour);
    const std::string start = FormatCardDayBound(first, dateHour);
    const std::string end = FormatCardDayBound(AddDays(first, 1), dateHour);
    std::erase_if(names, [&](const std::string& name) {
        return IsNamedBefore(name, start) || !IsNamedBefore(name, end);
    });
}

int HTimeCardStatusFileManager::SyncTimeCardFiles(uint32_t userId, const HDate& cardDate, const HTime& arrival,
                                                  const HTime& leaving, const HTime& back, const HTime& goingOut,
                                                  int dateHour, const HDateTime& now)
{
    if (!(GetCardDate(now.date, now.time, dateHour) == cardDate))
        return 0;
    std::vector<std::string> names = ListStatusFiles(kFolderWord, userId, "*");
    HTime dayStart{};
    dayStart.Set(dateHour, 0, 0, 0);
    KeepCardDayFiles(names, cardDate, dayStart, dateHour);
    for (const std::string& name : names)
        AddRemoveFile(kFolderWord, userId, name.c_str());
    if (!back.IsValid() && goingOut.IsValid())
        CreateStampFile(userId, cardDate, goingOut, dateHour, kGoingOut);
    if (arrival.IsValid())
        CreateStampFile(userId, cardDate, arrival, dateHour, kArrival);
    if (leaving.IsValid())
        CreateStampFile(userId, cardDate, leaving, dateHour, kLeaving);
    return 1;
}

bool HTimeCardStatusFileManager::ParseStampFileName(const std::string& name, HDateTime& dateTime)
{
    if (name.size() < 3)
        return false;
    const std::string stamp = name.substr(0, name.size() - 3) + "00";
    return ParseTimeName(stamp.c_str(), dateTime);
}

const char* HTimeCardStatusFileManager::GetTimeCardStatus(uint32_t userId, const HDate& date, const HTime& time,
                                                          int dateHour, HDateTime& stampTime)
{
    std::vector<std::string> names = ListStatusFiles(kFolderWord, userId, "*");
    KeepCardDayFiles(names, date, time, dateHour);
    const HDateTime moment{date, time};
    HStatusStamps stamps;
    for (const std::string& name : names) {
        HDateTime named;
        if (ParseStampFileName(name, named) && named.Compare(moment) <= 0)
            stamps.Note(name, named);
    }
    return stamps.GetState(stampTime, "Pre");
}
