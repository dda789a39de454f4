// The "Calendar" handlers of holidays, anniversaries and iCalendar export (see HCalendarCommand.h).
#include "QV/command/HCalendarCommand.h"

const HValue* HCalendarCommand::AddHoliday(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ModifyHoliday(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteHolidays(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteAllHolidays(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ImportHolidayCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetHolidayCSVFromNet(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserAnniversary(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteUserAnniversaries(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteAllUserAnniversaries(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ImportUserAnniversaryCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetIcalAllow(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetIcalUse(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::SetIcalPublicUrlKey(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::GetIcalPublicUrl(HArgs&)
{
    return CommandNull();
}

const HValue* HCalendarCommand::ExportAsICal(HArgs&)
{
    return CommandNull();
}
