// The "Calendar" handlers of events: making, changing, moving, deleting and joining them, drafts, access, CSV import (see HCalendarCommand.h).
#include "QV/command/HCalendarCommand.h"

const HValue* HCalendarCommand::GetEvent(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetEventById(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Entry(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Modify(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Delete(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteInvalid(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::RemoveMember(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetDefaultLimitDate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Draft(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::Participate(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::AdjustDraftMembers(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::FixTempEvent(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetAccess(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ImportEventCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteAll(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::CountRow(HArgs&)
{
    return CommandNull();
}
