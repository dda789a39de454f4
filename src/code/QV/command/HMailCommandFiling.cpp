// The command object "Mail": signatures, forwarding rules, mbox files, history and calendar entries (see HMailCommand.h).
#include "QV/command/HMailCommand.h"

const HValue* HMailCommand::SetDefaultSignature(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AddSignature(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ModifySignature(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteSignature(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetAutoForwardLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AddAutoForwardRule(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ModifyAutoForwardRule(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteAutoForwardRule(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ImportMailsFromMbox(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ExportMailsAsMbox(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetHistory(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetHistoryList(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetVCalEntryURL(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::OutputVCalendarValues(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::MakeVCalendar(HArgs&)
{
    return CommandNull();
}
