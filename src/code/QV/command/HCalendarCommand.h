// HCalendarCommand: the command object "Calendar" of the schedule. Its
// method table (HCalendarCommand.cpp) gives the dispatch order; the handlers
// live in one file per concern: HCalendarCommandEvents.cpp (making, changing,
// moving, deleting and joining events), HCalendarCommandFollows.cpp
// (follow-ups, notices, views, marks, menus and personal settings),
// HCalendarCommandTime.cpp (date arithmetic, free time, phone memos, time
// card) and HCalendarCommandHolidays.cpp (holidays, anniversaries,
// iCalendar). It keeps two things between calls of one request: another
// user's time card opened by "GetUserTimeCard", and the event tables that
// "GetEventTable" made, by date.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "QV/command/HCommandBase.h"

class HCalendarEventTable;
class HSQLiteDatabase;

class HCalendarCommand : public HCommandBase {
public:
    HCalendarCommand();
    ~HCalendarCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Events: making, changing, moving, deleting and joining them, drafts, access, CSV import.
    const HValue* GetEvent(HArgs& args);
    const HValue* GetEventById(HArgs& args);
    const HValue* Entry(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* ModifyDate(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* DeleteInvalid(HArgs& args);
    const HValue* RemoveMember(HArgs& args);
    const HValue* GetDefaultLimitDate(HArgs& args);
    const HValue* Draft(HArgs& args);
    const HValue* Participate(HArgs& args);
    const HValue* AdjustDraftMembers(HArgs& args);
    const HValue* FixTempEvent(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    const HValue* ImportEventCSV(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* CountRow(HArgs& args);

    // Follow-ups, notices, view spans, marks, event menus and personal settings.
    const HValue* GetFollowNotifyList(HArgs& args);
    const HValue* UpdateViewSpan(HArgs& args);
    const HValue* GetFollowNotifyID(HArgs& args);
    const HValue* ClearFollowNotify(HArgs& args);
    const HValue* SetEventReadTime(HArgs& args);
    const HValue* CreateAlertEventTerminate(HArgs& args);
    const HValue* Follow(HArgs& args);
    const HValue* DeleteFollow(HArgs& args);
    const HValue* SimpleReply(HArgs& args);
    const HValue* UpdateAccessTime(HArgs& args);
    const HValue* GetNotifyID(HArgs& args);
    const HValue* NotifyRead(HArgs& args);
    const HValue* GetPersonalConfig(HArgs& args);
    const HValue* SetPersonalViewSpan(HArgs& args);
    const HValue* SetUserEventMenu(HArgs& args);
    const HValue* SetUserAssitant(HArgs& args);
    const HValue* SetUserNotifyForward(HArgs& args);
    const HValue* GetSearchObjects(HArgs& args);
    const HValue* GetEventTable(HArgs& args);
    const HValue* SetEventMark(HArgs& args);
    const HValue* GetEventMark(HArgs& args);
    const HValue* IsEnableEventMark(HArgs& args);
    const HValue* SetEventMenu(HArgs& args);
    const HValue* ModifyEventMenu(HArgs& args);
    const HValue* DeleteEventMenu(HArgs& args);
    const HValue* DeleteMultiEventMenu(HArgs& args);

    // Date arithmetic, free-time search, phone memos, time card and presence.
    const HValue* GetTelMemosStatus(HArgs& args);
    const HValue* MoveDate(HArgs& args);
    const HValue* GetCurrentEvent(HArgs& args);
    const HValue* GetCurrentStatus(HArgs& args);
    const HValue* EntryMemo(HArgs& args);
    const HValue* SetContactMemo(HArgs& args);
    const HValue* IsValidTelMemoForward(HArgs& args);
    const HValue* GetUserTimeCard(HArgs& args);
    const HValue* CloseUserTimeCard(HArgs& args);
    const HValue* SetTimeCard(HArgs& args);
    const HValue* ModifyTimeCard(HArgs& args);
    const HValue* LookupFreeTime(HArgs& args);
    const HValue* EntryFreeTime(HArgs& args);
    const HValue* AdjustDraftContidtion(HArgs& args);
    const HValue* PrevMonthDate(HArgs& args);
    const HValue* NextMonthDate(HArgs& args);
    const HValue* DateSpan(HArgs& args);
    const HValue* CalcTimeSpan(HArgs& args);
    const HValue* TimeSpanHour(HArgs& args);
    const HValue* TimeSpanMinute(HArgs& args);
    const HValue* CalcEventTitleWidth(HArgs& args);
    const HValue* CalcSetPost(HArgs& args);
    const HValue* CalcTimeWidth(HArgs& args);
    const HValue* SetUserMemoForward(HArgs& args);
    const HValue* SetPrivateTelMemoUser(HArgs& args);
    const HValue* SetupDate(HArgs& args);
    const HValue* IsValidDate(HArgs& args);

    // Holidays, anniversaries and iCalendar export.
    const HValue* AddHoliday(HArgs& args);
    const HValue* ModifyHoliday(HArgs& args);
    const HValue* DeleteHolidays(HArgs& args);
    const HValue* DeleteAllHolidays(HArgs& args);
    const HValue* ImportHolidayCSV(HArgs& args);
    const HValue* GetHolidayCSVFromNet(HArgs& args);
    const HValue* SetUserAnniversary(HArgs& args);
    const HValue* DeleteUserAnniversaries(HArgs& args);
    const HValue* DeleteAllUserAnniversaries(HArgs& args);
    const HValue* ImportUserAnniversaryCSV(HArgs& args);
    const HValue* SetIcalAllow(HArgs& args);
    const HValue* SetIcalUse(HArgs& args);
    const HValue* SetIcalPublicUrlKey(HArgs& args);
    const HValue* GetIcalPublicUrl(HArgs& args);
    const HValue* ExportAsICal(HArgs& args);

private:
    std::unique_ptr<HSQLiteDatabase> m_userTimeCard;
    std::map<std::string, std::unique_ptr<HCalendarEventTable>> m_eventTables;
};
