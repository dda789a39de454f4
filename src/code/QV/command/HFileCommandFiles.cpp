// Files, versions, the trash and downloads of the command object "File".
#include "QV/command/HFileCommand.h"

const HValue* HFileCommand::PersonalConfig(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Add(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Modify(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Lock(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Unlock(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Upload(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Delete(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::DeleteMulti(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::RollBack(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::Restore(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetSizeKB(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::CanRestore(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::IsInformed(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetSharedFile(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::DownloadZipFile(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetExportMaxFileSizeMB(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::GetTextContent(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::UpdateAccessTime(HArgs&)
{
    return CommandNull();
}

const HValue* HFileCommand::ModifyFileSubject(HArgs&)
{
    return CommandNull();
}
