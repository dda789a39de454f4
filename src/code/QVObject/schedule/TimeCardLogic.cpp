// The time card's stamps and edits on the logged-in user's personal store,
// and their mirror in the status files. The automatic arrival flushes its
// status files at once: the stamp is due even when the page fails later.
#include "QVObject/schedule/TimeCardLogic.h"

#include <optional>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/OtherPersonalStore.h"
#include "QVObject/schedule/CardDay.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Puts stamps and edits on stored cards, one per card day, and hands the same times to the status
// file managers. A stamp goes through GetCardDate, which picks the card day by the day-change
// hour, then through GetTimeCardOfDate, which finds or makes the card, and then to the property
// writes. The flag "TW" locks times a card already has, and "SyncWhere" sends stamps to the
// presence files as well. The card is written before the files, so a refused stamp reaches
// neither.
constexpr int kNoLogin = 10102;
constexpr int kOtherUser = 10103;
constexpr int kNoCard = 501;

HObject* GetPersonal()
{
    // A guest and a login without a "Personal" object end in the same error, so callers get a
    // usable object or an exception.
    HObject* personal = GetGeneralSystem()->IsLoggedIn() ? GetGeneralSystem()->GetObject("Personal") : nullptr;
    if (!personal)
        HTHROW(HServerException, kNoLogin);
    return personal;
}

// A flag of the "Calendar" store's root; 0 when the store or flag is missing.
int GetCalendarRootFlag(const char* name)
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    const HValue* value = root ? root->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

// A time on a card counts when it is a valid time of day.
HTime GetCardTime(HObject* card, const char* name)
{
    const HValue* value = card->GetProperty(name);
    // Missing, wrongly typed and invalid values all become HTime::None(), so callers need to test
    // only IsValid.
    if (!value || value->GetTag() != HValue::kTime || !value->GetTime()->IsValid())
        return HTime::None();
    return *value->GetTime();
}

bool HasCardTime(HObject* card, const char* name)
{
    return GetCardTime(card, name).IsValid();
}

void SetCardTime(HObject* card, const char* name, const HTime& time)
{
    // An invalid time removes the property instead of being stored; this is how an edit clears a
    // field.
    if (time.IsValid())
        card->SetProperty(name, time);
    else
        card->RemoveProperty(name);
}

// Whether a stamp of the kind writes its time onto the card; "POut" also
// closes an open going-out.
bool WriteStamp(HObject* card, const char* kind, const HTime& time, bool locked)
{
    if (StrICmp(kind, "POut") == 0) {
        // Under the lock a second leaving changes nothing, not even an open going-out, and the
        // false result keeps the caller from the status files.
        if (locked && HasCardTime(card, "POut"))
            return false;
        // "Out" 12:00 without "In" and a leaving at 18:00 give "In" 18:00 as well. Without this
        // the card would hold the combination that CheckCardTimes refuses with 14407.
        if (HasCardTime(card, "Out") && !HasCardTime(card, "In"))
            SetCardTime(card, "In", time);
        SetCardTime(card, "POut", time);
        return true;
    }
    // The time is stored under the spelling listed here and not the caller's, so kind "pin" still
    // fills "PIn".
    for (const char* name : {"PIn", "Out", "In"}) {
        if (StrICmp(kind, name) == 0) {
            if (locked && HasCardTime(card, name))
                return false;
            SetCardTime(card, name, time);
            return true;
        }
    }
    return false;
}

void CloseEarlierCardDay(HObject* map, const HDate& today, int dateHour)
{
    // This relies on "LastAccessTime" still holding the previous access. Were the current request
    // recorded there first, the last day would equal today and no card would be closed.
    const HValue* last = GetPersonalConfig()->GetProperty("LastAccessTime");
    if (!last || last->GetTag() != HValue::kTimeStamp)
        return;
    HDateTime lastAccess;
    if (!lastAccess.SetTimeT(last->GetTimeStamp()))
        return;
    const HDate lastDay = GetCardDate(lastAccess.date, lastAccess.time, dateHour);
    if (lastDay.Compare(today) >= 0)
        return;
    HValue key;
    key.SetDate(lastDay);
    // A plain lookup, because GetTimeCardOfDate would make a card for a day that has none.
    HObject* card = static_cast<HMap*>(map->GetInterface(IFACE_MAP))->Lookup(key);
    // With "PIn" 09:00, no "POut" and a last access at 17:40, the card gets "POut" 17:40; a
    // leaving already there is kept.
    if (card && HasCardTime(card, "PIn") && !HasCardTime(card, "POut"))
        SetCardTime(card, "POut", lastAccess.time);
}

// Personal/"Calendar"/"TimeCard" of a personal store, made when missing.
HObject* GetTimeCardMapOf(HObject* personal)
{
    // Takes the personal store as an argument so that ModifyTimeCard reaches another user's map in
    // the same way as the user's own.
    HObject* calendar = GetChildObject(personal, "Calendar", 0, HTarget::kClassName);
    return GetChildObject(calendar, "TimeCard", IFACE_MAP, HTimeCardMap::kClassName);
}

// The edit's order checks; 0 when the times agree.
int CheckCardTimes(const HTime& arrival, const HTime& leaving, const HTime& goingOut, const HTime& back,
                   int dateHour)
{
    // Only a strictly later first time counts, so equal times pass, such as going out at the
    // minute of arrival. The order follows the day-change hour, not the bare clock.
    auto later = [dateHour](const HTime& first, const HTime& second) {
        return CompareCardTimes(first, second, dateHour) > 0;
    };
    const bool in = arrival.IsValid(), out = leaving.IsValid(), away = goingOut.IsValid(), ret = back.IsValid();
    // The first broken rule decides the code, so the order of the checks matters. With day-change
    // hour 4, arrival 09:00, going out 08:00 and leaving 07:00 break two rules and report 14401.
    if (in && away && later(arrival, goingOut))
        return 14401;
    if (in && out && later(arrival, leaving))
        return 14403;
    // Comes before the check of a lone return: a card with nothing but a return time reports
    // 14405, not 14406.
    if (!in && (out || away || ret))
        return 14405;
    if (!away && ret)
        return 14406;
    if (away && ret && later(goingOut, back))
        return 14402;
    if (ret && out && later(back, leaving))
        return 14404;
    // A going-out without a return is accepted as long as there is no leaving, since the user may
    // still be out.
    if (!ret && away && out)
        return 14407;
    return 0;
}

}  // namespace

int GetDayStartHour()
{
    HObject* settings = GetGeneralSystem()->GetObject("Quaden");
    if (!settings)
        return -1;
    const HValue* hour = settings->GetProperty("DateHour");
    // A stored 0 is a real hour and is returned as 0; only a missing or empty value becomes 4.
    return hour && !hour->IsEmpty() ? hour->GetInt() : 4;
}

bool IsTimeCardUsed()
{
    HObject* settings = GetGeneralSystem()->GetObject("Quaden");
    const HValue* used = settings ? settings->GetProperty("UseTimeCard") : nullptr;
    return !used || used->IsEmpty() || used->GetInt() != 0;
}

HObject* GetPersonalConfig()
{
    return GetChildObject(GetPersonal(), "Config", 0, HTarget::kClassName);
}

HObject* GetMyTimeCardMap()
{
    return GetTimeCardMapOf(GetPersonal());
}

HObject* GetTimeCardOfDate(HObject* map, const HDate& date)
{
    auto* dates = static_cast<HMap*>(map->GetInterface(IFACE_MAP));
    if (!dates)
        HTHROW(HServerException, kNoCard);
    HValue key;
    key.SetDate(date);
    if (HObject* card = dates->Lookup(key))
        return card;
    HPersist* card = CreateObjectByClassName(HTimeCard::kClassName, map);
    // The map returns 0 for an invalid date or one that has a card already, and "Date" is then not
    // set on the rejected object.
    if (dates->Add(key, card))
        card->SetProperty("Date", date);
    // Looked up again rather than returning the new object, so the caller gets the card the map
    // really holds. After an Add refused for an invalid date nothing is found, which ends in 501.
    HObject* found = dates->Lookup(key);
    if (!found)
        HTHROW(HServerException, kNoCard);
    return found;
}

HDateTime GetRequestDateTime()
{
    HDateTime now;
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now;
}

int StampTimeCard(const HDate& date, const char* kind, const HTime& time)
{
    const uint32_t user = RequireLoginUserID();
    const int dateHour = GetDayStartHour();
    const HDate cardDate = GetCardDate(date, time, dateHour);
    HObject* card = GetTimeCardOfDate(GetMyTimeCardMap(), cardDate);
    // A locked time that is already filled and an unknown kind both stop here, before any status
    // file is touched; the result is 1 all the same.
    if (!WriteStamp(card, kind, time, GetCalendarRootFlag("TW") != 0))
        return 1;
    HTimeCardStatusFileManager::GetInstance().StampTimeCardFile(user, kind, cardDate, time, dateHour);
    // The presence file gets the real date and time of the stamp, while the card file above is
    // addressed by the card day.
    if (GetCalendarRootFlag("SyncWhere"))
        HWhereStatusFileManager::GetInstance().SetWhereStatusFile(user, HDateTime{date, time}, kind);
    return 1;
}

int StampTimeCardAtLogin()
{
    if (!IsTimeCardUsed())
        return 0;
    const uint32_t user = RequireLoginUserID();
    const int dateHour = GetDayStartHour();
    const HDateTime now = GetRequestDateTime();
    const HDate cardDate = GetCardDate(now.date, now.time, dateHour);
    HObject* map = GetMyTimeCardMap();
    HObject* card = GetTimeCardOfDate(map, cardDate);
    // Later pages of the card day end here, so the earlier card is closed only along with a new
    // arrival.
    if (HasCardTime(card, "PIn"))
        return 0;
    const HTime arrival{now.time.hour, now.time.minute, now.time.second, 0};
    SetCardTime(card, "PIn", arrival);
    HTimeCardStatusFileManager& cardFiles = HTimeCardStatusFileManager::GetInstance();
    cardFiles.StampTimeCardFile(user, "PIn", cardDate, arrival, dateHour);
    cardFiles.Flush();
    if (GetCalendarRootFlag("SyncWhere")) {
        HWhereStatusFileManager& whereFiles = HWhereStatusFileManager::GetInstance();
        whereFiles.SetWhereStatusFile(user, now, "PIn");
        whereFiles.Flush();
    }
    CloseEarlierCardDay(map, cardDate, dateHour);
    return 1;
}

int ModifyTimeCard(uint32_t userId, const HDate& date, const HTime& arrival, const HTime& leaving,
                   const HTime& goingOut, const HTime& back, const char* memo, bool force)
{
    const bool own = userId == RequireLoginUserID();
    if (!own && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUser);
    if (!own)
        RequireFormPost();
    const int dateHour = GetDayStartHour();
    const bool keepTimes = !force && GetCalendarRootFlag("TW");
    // The check runs in any case, but its error counts only if the times would be written. With
    // "TW" set and no force, a contradictory set passes and just the memo is saved.
    if (const int error = CheckCardTimes(arrival, leaving, goingOut, back, dateHour); error != 0 && !keepTimes)
        HTHROW(HQVException, error);
    // Declared at this level so that the other user's store stays open until Save below; it stays
    // empty for the user's own card.
    std::optional<OtherPersonalStore> other;
    if (!own)
        other.emplace(userId);
    HObject* card = GetTimeCardOfDate(own ? GetMyTimeCardMap() : GetTimeCardMapOf(other->GetPersonal()), date);
    card->SetProperty("Memo", memo ? memo : "");
    if (!keepTimes) {
        SetCardTime(card, "PIn", arrival);
        SetCardTime(card, "POut", leaving);
        SetCardTime(card, "Out", goingOut);
        SetCardTime(card, "In", back);
    }
    // Saved before the status files are synchronised, so an exception from Save leaves them as
    // they were.
    if (other)
        other->Save();
    // The memo is not among the values the files receive, so an edit that keeps the times has
    // nothing to pass on.
    if (!keepTimes)
        HTimeCardStatusFileManager::GetInstance().SyncTimeCardFiles(userId, date, arrival, leaving, back, goingOut,
                                                                    dateHour, GetRequestDateTime());
    return 1;
}

const char* SetRequestCardTime(uint32_t userId, const std::function<HValue&()>& requestValue)
{
    RequireLoginUserID();
    const HDateTime now = GetRequestDateTime();
    HDateTime stampTime;
    const char* state = HTimeCardStatusFileManager::GetInstance().GetTimeCardStatus(userId, now.date, now.time,
                                                                                   GetDayStartHour(), stampTime);
    // The callback runs only when a stamp time came back, so otherwise the request value is not
    // even made.
    if (stampTime.IsValid())
        requestValue().SetTime(stampTime.time);
    return state;
}

void RemoveUserStatusFiles(uint32_t userId)
{
    HTimeCardStatusFileManager::GetInstance().RemoveTimeCardFolder(userId);
    HWhereStatusFileManager::GetInstance().RemoveWhereFolder(userId);
}
