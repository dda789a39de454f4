// The "Calendar" handlers of date arithmetic, free-time search, phone memos, time card and presence (see HCalendarCommand.h).
#include "QV/command/HCalendarCommand.h"

const HValue* HCalendarCommand::GetTelMemosStatus(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::MoveDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetCurrentEvent(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetCurrentStatus(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::EntryMemo(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetContactMemo(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::IsValidTelMemoForward(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetUserTimeCard(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CloseUserTimeCard(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetTimeCard(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyTimeCard(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::LookupFreeTime(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::EntryFreeTime(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::AdjustDraftContidtion(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::PrevMonthDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::NextMonthDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DateSpan(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CalcTimeSpan(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::TimeSpanHour(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::TimeSpanMinute(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CalcEventTitleWidth(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CalcSetPost(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CalcTimeWidth(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserMemoForward(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetPrivateTelMemoUser(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetupDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::IsValidDate(HArgs&)
{
    return CommandNull();
}
