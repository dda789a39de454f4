// The command object "Mail": folders, elements, filters and stored size (see HMailCommand.h).
#include "QV/command/HMailCommand.h"

const HValue* HMailCommand::Add(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Modify(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Delete(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteAllElements(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::MoveElements(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteElements(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetSearch(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Subscribe(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SubscribeFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::UnsubscribeFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsSubscribedFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetElementFolderID(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsSystemFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsInbox(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsSent(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsUnsent(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsTrash(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AddFilter(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ModifyFilter(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteFilter(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ModifyPersonalSpamFilter(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetSpamFilterConditionLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsPersonalSpamFilterValid(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetTrash(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CanUseTrash(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CreateMailSizeIndex(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CheckTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetTotalSizeMB(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetFormattedTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsInvalidTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::NormalizeTotalSize(HArgs&)
{
    return CommandNull();
}
