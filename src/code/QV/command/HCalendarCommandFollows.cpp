// The "Calendar" handlers of follow-ups, notices, view spans, marks, event menus and personal settings (see HCalendarCommand.h).
#include "QV/command/HCalendarCommand.h"

const HValue* HCalendarCommand::GetFollowNotifyList(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::UpdateViewSpan(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetFollowNotifyID(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ClearFollowNotify(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetEventReadTime(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CreateAlertEventTerminate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Follow(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteFollow(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SimpleReply(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::UpdateAccessTime(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetNotifyID(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::NotifyRead(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetPersonalConfig(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetPersonalViewSpan(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserEventMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserAssitant(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserNotifyForward(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetSearchObjects(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetEventTable(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetEventMark(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetEventMark(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::IsEnableEventMark(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetEventMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyEventMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteEventMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteMultiEventMenu(HArgs&)
{
    return CommandNull();
}
