// The "Calendar" handlers of events: making, changing, moving, deleting and
// joining them, drafts, access, removal of a user's events (see
// HCalendarCommand.h). The form arrives as request parameters and page
// values; each handler turns it into one call of the schedule's logic, which
// checks who may do it before anything changes.
#include "QV/command/HCalendarCommand.h"

#include <algorithm>
#include <optional>
#include <string>

#include "QV/command/CommandRequestLists.h"
#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarParticipation.h"
#include "QVObject/schedule/CalendarReadRule.h"
#include "QVObject/schedule/CalendarTemporaryEvents.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "QVObject/schedule/ScheduleCsvImport.h"
#include "QVObject/schedule/ScheduleDataRemoval.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kInvalidDate = 10401;
constexpr int kNotFound = 501;
constexpr int kNoMember = 14309;
constexpr int kNoCandidates = 14317;
constexpr int kMaxImportRows = 100000;

bool Flag(const char* name)
{
    return RequestParameter(name).GetInt() != 0;
}

std::string Text(const char* name)
{
    return RequestParameter(name).GetString();
}

HDate PageDate(const char* name)
{
    return *LookupValue(name).GetDate();
}

HTime PageTime(const char* name)
{
    return *LookupValue(name).GetTime();
}

HDateTime PageDateTime(const char* name)
{
    return *LookupValue(name).GetDateTime();
}

HValue DateValue(const HDate& date)
{
    HValue value;
    value.SetDate(date);
    return value;
}

void SetRequestValue(const char* name, const HValue& value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue() = value;
}

// "sUID", and "sFID" unless the event is a banner.
void ReadMembers(HIdList& users, HIdList& facilities)
{
    users = RequestIdList("sUID");
    facilities = Flag("BN") ? HIdList{} : RequestIdList("sFID");
}

HNewEvent ReadEntry()
{
    HNewEvent entry;
    ReadMembers(entry.users, entry.facilities);
    entry.menu = NormalizeEventMenu(Text("Event"));
    entry.detail = Text("Detail");
    entry.memo = Text("Memo");
    if (GetRequestArgs().Find("Partners"))
        entry.partners = Text("Partners");
    entry.companyId = RequestParameter("CompanyID").GetInt();
    entry.isPrivate = Flag("Private");
    entry.files = RequestIdList("File");
    return entry;
}

// An event that ends at 0:00 on a later day ends at 24:00 the day before.
void EndAtMidnight(const HDateTime& start, HDateTime& end)
{
    if (!start.IsValid() || !end.IsValid() || end.date.Compare(start.date) <= 0)
        return;
    if (end.time.hour != 0 || end.time.minute != 0 || end.time.second != 0 || end.time.hundredths != 0)
        return;
    end.date.PrevDay();
    end.time.hour = 24;
}

struct HRepeatSettings {
    HDate limit = HDate::None();
    std::string kind;
    int32_t day = 0;
};

HRepeatSettings ReadRepeatSettings()
{
    HRepeatSettings settings;
    if (Flag("Limit")) {
        settings.limit = PageDate("LimitDate");
        if (!settings.limit.IsValid())
            HTHROW(HServerException, kInvalidDate);
    }
    settings.kind = LookupValue("Type").GetString();
    settings.day = LookupValue("Day").GetInt();
    if (StrICmp(settings.kind.c_str(), "week") != 0) {
        settings.kind = LookupValue("Week").GetString();
        settings.day = LookupValue("WDay").GetInt();
    }
    return settings;
}

HSeriesRule MakeRule(const HDate& first, const HRepeatSettings& settings)
{
    HSeriesRule rule;
    rule.first = first;
    rule.last = settings.limit;
    rule.type = settings.kind;
    rule.day = settings.day;
    rule.startTime = PageTime("SetTime");
    rule.endTime = PageTime("EndTime");
    return rule;
}

// Each date of "SetMultiDates" gets an event of its own; the members are
// told once all are made. The first event's id.
uint32_t AddMultiDateEvents(const std::vector<HValue>& dates, const HNewEvent& entry)
{
    struct Made {
        uint32_t id;
        HDateTime start;
        HDateTime end;
    };
    std::vector<Made> made;
    for (const HValue& value : dates) {
        const HDate date = *value.GetDate();
        const HDateTime start{date, PageTime("SetTime")};
        const HDateTime end{date, PageTime("EndTime")};
        made.push_back({AddEvent(start, end, entry, false), start, end});
    }
    if (const auto alert = GetEventCreationHooks().alert) {
        HSharedCalendarMap* map = GetSharedCalendarMap();
        for (const Made& each : made) {
            HArgs span;
            MakeSpanDates(span, each.start, each.end);
            alert(map, each.id, span, false, true);
        }
    }
    SetRequestValue("FirstDate", DateValue(*dates.front().GetDate()));
    return made.front().id;
}

// The draft of the entry form: Personal/"Draft"/"Calendar"/"Temp".
HObject* EntryDraft()
{
    return GetChildObject(GetDraftCalendarObject(), "Temp", IFACE_TARGET, "Object");
}

HVector* DraftList(HObject* draft, const char* name)
{
    HVector* list = InterfaceOf<HVector>(GetChildObject(draft, name, IFACE_VECTOR, "Items"));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

void FillIds(HVector* list, const HIdList& ids)
{
    list->RemoveAll();
    for (uint32_t id : ids)
        list->Add(IdValue(id));
}

// Both member lists of the draft replaced by those of the request.
void SetDraftMembers(HObject* draft, const HIdList& users, const HIdList& facilities)
{
    FillIds(DraftList(draft, "Users"), users);
    FillIds(DraftList(draft, "Facilities"), facilities);
}

void SetDate(HObject* object, const char* name, const HDate& date)
{
    object->SetProperty(name, DateValue(date));
}

void SetTime(HObject* object, const char* name, const HTime& time)
{
    HValue value;
    object->SetProperty(name, value.SetTime(time));
}

// The item view of the event listed under the key, with its stored event;
// 501 when there is none or the acting user may not read it (a private
// event of others answers as if absent).
HObject* ReadableItem(HSharedCalendarMap* map, const HValue& key, uint32_t id)
{
    HObject* item = FindCalendarItem(map, key, id);
    HObject* stored = item ? item->GetObject("Inner") : nullptr;
    if (!stored || !MayReadCalendarObject(stored, 0))
        HTHROW(HServerException, kNotFound);
    return item;
}

} // namespace

const HValue* HCalendarCommand::GetEvent(HArgs& args)
{
    const HValue key = CommandArg(args, 0);
    return CommandObject(ReadableItem(GetSharedCalendarMap(), key, CommandArgID(args, 1)));
}

const HValue* HCalendarCommand::GetEventById(HArgs& args)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HObject* item = FindCalendarEvent(map, CommandArgID(args, 0));
    HObject* stored = item ? item->GetObject("Inner") : nullptr;
    return CommandObject(stored && MayReadCalendarObject(stored, 0) ? item : nullptr);
}

const HValue* HCalendarCommand::Entry(HArgs&)
{
    HNewEvent entry = ReadEntry();
    if (Flag("BN"))
        return CommandInt(static_cast<int32_t>(AddBannerEvent(PageDate("SetDate"), PageDate("EndDate"), entry)));
    if (Flag("RP")) {
        const HRepeatSettings settings = ReadRepeatSettings();
        entry.files.clear();
        const uint32_t id = AddRepeatingEvent(PageDate("Date"), settings.limit, settings.kind.c_str(), settings.day,
                                              PageTime("SetTime"), PageTime("EndTime"), entry);
        return CommandInt(static_cast<int32_t>(id));
    }
    HDateTime start, end;
    if (Flag("LN")) {
        start = PageDateTime("SetTime");
        end = PageDateTime("EndTime");
    } else {
        const std::vector<HValue> dates = RequestValueList("SetMultiDates");
        if (Flag("IsMultiDates") && !dates.empty())
            return CommandInt(static_cast<int32_t>(AddMultiDateEvents(dates, entry)));
        const HDate date = PageDate("SetDate");
        start = HDateTime{date, PageTime("SetTime")};
        end = HDateTime{date, PageTime("EndTime")};
    }
    EndAtMidnight(start, end);
    return CommandInt(static_cast<int32_t>(AddEvent(start, end, entry, true)));
}

const HValue* HCalendarCommand::Modify(HArgs&)
{
    const HValue key = LookupValue("Date");
    const uint32_t id = RequestParameter("sEID").GetDWord();
    HNewEvent entry = ReadEntry();
    const HFileChanges files{entry.files, RequestIdList("DeleteFileIDs")};
    if (Flag("BN")) {
        ModifyBannerEvent(key, id, PageDate("SetDate"), PageDate("EndDate"), entry, files);
        return CommandInt(static_cast<int32_t>(id));
    }
    if (Flag("RP")) {
        const HRepeatSettings settings = ReadRepeatSettings();
        const uint32_t changed = ModifyRepeatingEvent(key, id, Text("Apply").c_str(), PageDate("ApplyDate"),
                                                      MakeRule(PageDate("SetDate"), settings), entry);
        return CommandInt(static_cast<int32_t>(changed));
    }
    HDateTime start, end;
    if (Flag("LN")) {
        start = PageDateTime("SetTime");
        end = PageDateTime("EndTime");
        EndAtMidnight(start, end);
        if (Flag("Temporary")) {
            ModifyTemporaryEvent(key, id, entry);
            return CommandInt(static_cast<int32_t>(id));
        }
    } else {
        const HDate date = PageDate("SetDate");
        start = HDateTime{date, PageTime("SetTime")};
        end = HDateTime{date, PageTime("EndTime")};
        EndAtMidnight(start, end);
    }
    ModifyEvent(key, id, start, end, entry, files);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HCalendarCommand::ModifyDate(HArgs&)
{
    const HValue key = LookupValue("Date");
    const uint32_t id = RequestParameter("sEID").GetDWord();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    // The stored event whoever may see it: the change checks the rights.
    const HListedEvent listed = ReadListedEvent(map, key, id);
    HObject* stored = listed.Stored();
    const bool normal = !listed.regular;
    HNewEvent entry = CopyEventEntry(stored);
    entry.menu = NormalizeEventMenu(stored->GetProperty("Event")->GetString());
    entry.companyId = 0;
    entry.files.clear();
    if (normal) {
        ModifyEvent(key, id, HDateTime{PageDate("SetDate"), PageTime("SetTime")},
                    HDateTime{PageDate("EndDate"), PageTime("EndTime")}, entry, HFileChanges{});
        return CommandInt(static_cast<int32_t>(id));
    }
    const HRepeatSettings settings = ReadRepeatSettings();
    const uint32_t changed = ModifyRepeatingEvent(key, id, Text("Apply").c_str(), PageDate("ApplyDate"),
                                                  MakeRule(PageDate("SetDate"), settings), entry);
    return CommandInt(static_cast<int32_t>(changed));
}

const HValue* HCalendarCommand::Delete(HArgs&)
{
    const std::string member = Text("Member");
    const HValue key = LookupValue("Date");
    const uint32_t id = RequestParameter("sEID").GetDWord();
    if (StrICmp(member.c_str(), "All") == 0) {
        if (Flag("RP"))
            RemoveRepeatingEventDates(key, id, Text("Apply").c_str(), true);
        else if (Flag("Temporary"))
            RemoveTemporaryEventCandidates(key, id, Text("Apply").c_str());
        else
            RemoveEvent(key, id, true);
        return CommandNull();
    }
    if (StrICmp(member.c_str(), "Single") != 0)
        return CommandNull();
    // The acting user leaves the event; everything else of it stays.
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HListedEvent listed = ReadListedEvent(map, key, id);
    HObject* item = FindCalendarItem(map, key, id);
    const bool banner = item->GetProperty("Banner")->GetInt() != 0;
    const std::string type = item->GetProperty("Type")->GetString();
    HObject* stored = listed.Stored();
    HNewEvent entry = CopyEventEntry(stored);
    const uint32_t me = RequireLoginUserID();
    entry.users.erase(std::remove(entry.users.begin(), entry.users.end(), me), entry.users.end());
    entry.files.clear();
    if (banner) {
        ModifyBannerEvent(key, id, listed.start.date, listed.end.date, entry, HFileChanges{});
    } else if (!listed.regular) {
        ModifyEvent(key, id, listed.start, listed.end, entry, HFileChanges{});
    } else {
        HSeriesRule rule;
        rule.first = listed.seriesFirst;
        rule.last = listed.seriesLast;
        rule.type = type;
        rule.day = listed.day;
        rule.startTime = listed.start.time;
        rule.endTime = listed.end.time;
        ModifyRepeatingEvent(key, id, Text("Apply").c_str(), *key.GetDate(), rule, entry);
    }
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HCalendarCommand::DeleteInvalid(HArgs& args)
{
    const HDate date = CommandArgAnyDate(args, 0);
    if (!date.IsValid())
        return CommandNull();
    return CommandInt(CleanEventEntries(date, CommandArgID(args, 1)) ? 1 : 0);
}

const HValue* HCalendarCommand::RemoveMember(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetDefaultLimitDate(HArgs& args)
{
    const HDate* from = CommandArgDate(args, 0);
    if (!from)
        return CommandNull();
    int32_t months = CommandArgInt(args, 1);
    if (months == 0)
        months = 3;
    HDate date = *from;
    for (int32_t i = 0; i < months; ++i) {
        if (!date.NextMonth(1))
            return CommandDate(*from);
    }
    const int day = std::min<int>(from->day, date.GetDaysInMonth());
    if (!date.Set(date.year, date.month, day))
        return CommandDate(*from);
    return CommandDate(date);
}

const HValue* HCalendarCommand::Draft(HArgs&)
{
    HObject* draft = EntryDraft();
    HIdList users, facilities;
    ReadMembers(users, facilities);
    SetDraftMembers(draft, users, facilities);
    DraftList(draft, "Partners")->RemoveAll();
    const std::string partners = Text("Partners");
    if (!partners.empty())
        SetEventPartners(draft, partners);
    draft->SetProperty("Event", NormalizeEventMenu(Text("Event")).c_str());
    for (const char* name : {"Detail", "Memo", "Private", "CompanyID"})
        draft->SetProperty(name, RequestParameter(name));
    for (const char* name : {"ApplyDate", "LimitDate", "Week", "WDay", "Day", "Type", "Apply", "Limit"})
        draft->RemoveProperty(name);
    FillIds(DraftList(draft, "FileIDs"), RequestIdList("File"));
    ApplySimpleReplySettings(draft, GetRequestArgs(), false);
    if (!Flag("RP")) {
        RemoveEnquete(draft);
        SetEnqueteOptions(draft, GetRequestArgs());
    }
    if (Flag("BN")) {
        SetDate(draft, "SetDate", PageDate("SetDate"));
        SetDate(draft, "EndDate", PageDate("EndDate"));
        draft->RemoveProperty("SetTime");
        draft->RemoveProperty("EndTime");
        return CommandNull();
    }
    if (Flag("LN")) {
        const HDateTime start = PageDateTime("SetTime");
        const HDateTime end = PageDateTime("EndTime");
        SetDate(draft, "SetDate", start.date);
        SetTime(draft, "SetTime", start.time);
        SetDate(draft, "EndDate", end.date);
        SetTime(draft, "EndTime", end.time);
        return CommandNull();
    }
    SetDate(draft, "SetDate", PageDate("SetDate"));
    SetDate(draft, "EndDate", PageDate("SetDate"));
    SetTime(draft, "SetTime", PageTime("SetTime"));
    SetTime(draft, "EndTime", PageTime("EndTime"));
    if (Flag("RP")) {
        SetDate(draft, "ApplyDate", PageDate("ApplyDate"));
        SetDate(draft, "LimitDate", PageDate("LimitDate"));
        for (const char* name : {"Type", "Week", "WDay", "Day", "Apply", "Limit"})
            draft->SetProperty(name, RequestParameter(name));
        return CommandNull();
    }
    HVector* dates = DraftList(draft, "SetMultiDates");
    dates->RemoveAll();
    for (const HValue& value : RequestValueList("SetMultiDates"))
        dates->Add(DateValue(*value.GetDate()));
    draft->SetProperty("IsMultiDates", RequestParameter("IsMultiDates"));
    return CommandNull();
}

const HValue* HCalendarCommand::Participate(HArgs&)
{
    const HValue key = DateValue(*RequestParameter("Date").GetDate());
    const uint32_t id = RequestParameter("sEID").GetDWord();
    if (Flag("RP"))
        return CommandInt(static_cast<int32_t>(ParticipateRepeatingEvent(key, id, Text("Apply").c_str())));
    return CommandInt(static_cast<int32_t>(ParticipateEvent(key, id)));
}

const HValue* HCalendarCommand::AdjustDraftMembers(HArgs&)
{
    HIdList users, facilities;
    ReadMembers(users, facilities);
    SetDraftMembers(EntryDraft(), users, facilities);
    if (users.empty() && facilities.empty())
        HTHROW(HQVException, kNoMember);
    return CommandNull();
}

const HValue* HCalendarCommand::FixTempEvent(HArgs&)
{
    const HValue key = RequestParameter("Date");
    const uint32_t id = RequestParameter("sEID").GetDWord();
    HObject* stored = ReadListedEvent(GetSharedCalendarMap(), key, id).Stored();
    HVector* candidates = InterfaceOf<HVector>(stored->GetObject("TempEvents"));
    if (!candidates)
        HTHROW(HQVException, kNoCandidates);
    uint32_t chosen = 0;
    for (int32_t i = 0; i < candidates->GetCount(); ++i) {
        chosen = candidates->GetAt(i)->GetDWord();
        const std::string name = "TempFix" + std::to_string(chosen);
        if (!RequestParameter(name.c_str()).IsEmpty())
            break;
    }
    if (chosen == 0)
        return CommandInt(0);
    DetermineTemporaryEvent(*key.GetDate(), chosen, true);
    return CommandInt(static_cast<int32_t>(chosen));
}

const HValue* HCalendarCommand::SetAccess(HArgs&)
{
    // "ID" names whose schedule is opened; the acting user is the session's.
    SetUserScheduleAccess(RequestParameter("ID").GetDWord(), GetRequestArgs());
    return CommandNull();
}

const HValue* HCalendarCommand::ImportEventCSV(HArgs&)
{
    // Before the file is read: the import removes the uploaded file. Each
    // row then needs the right to enter the named member's schedule.
    RequireLoginUserID();
    const std::string encoding = Text("fencoding");
    const int rejected = ImportCSVFile("Calendar", "Calendar", "Schedule", encoding.c_str(), Flag("ItemName"),
                                       ImportEventCSVRow, kMaxImportRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotFound);
    return CommandInt(rejected);
}

const HValue* HCalendarCommand::DeleteAll(HArgs&)
{
    // "UID" is the user whose events go, never the one acting: the logic
    // lets only the administrator do this, from a posted form.
    HUserEventsPosition position;
    position.phase = Flag("Regular") ? 1 : 0;
    position.lastId = RequestParameter("DeleteEID").GetDWord();
    position.lastKey = RequestParameter("DeleteKey");
    const int32_t before = GetSharedCalendarMap()->GetProperty("Count")->GetInt();
    const uint32_t stopped = DeleteUserEvents(RequestParameter("UID").GetDWord(), position);
    // The walk commits the store between its batches, which loads the map
    // anew: it is looked up again.
    const int32_t deleted = before - GetSharedCalendarMap()->GetProperty("Count")->GetInt();
    if (stopped != 0) {
        SetRequestValue("Regular", position.phase == 1 ? GetTrueValue() : GetFalseValue());
        SetRequestValue("DeleteKey", position.lastKey);
        SetRequestValue("DeleteEID", HValue().SetInt(static_cast<int32_t>(position.lastId)));
    }
    return CommandInt(deleted);
}

const HValue* HCalendarCommand::CountRow(HArgs&)
{
    return CommandInt(CountSharedCalendarEntries());
}
