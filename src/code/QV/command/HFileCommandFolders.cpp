// Folders, subscriptions, limits and tree checks of the command object "File".
#include "QV/command/HFileCommand.h"

const HValue* HFileCommand::AddFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::ModifyFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::ModifyFolderMemo(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::DeleteFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetHiddenFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::ConvertGroupID(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::IsAvailableGroupFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetFormattedFolderTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetFormattedTrushTotalSize(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::NormalizeTotalSizeAll(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::IsTotalSizeNormalized(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::SetViewOption(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::SubscribeFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::UnsubscribeFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::AdminSubscribeFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::IsSubscribedFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::IsForceSubscribedFolder(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::SetFolderAccess(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::SetFileLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::SetAttachFileLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::ModifyFolderName(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::DeleteAll(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::CheckHierarchy(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::CheckHierarchyToRoot(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::RepairHierarchy(HArgs&)
{
    return CommandNull();
}
