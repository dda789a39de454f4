// The command object "Mail": sending, receiving, composing and address texts (see HMailCommand.h).
#include "QV/command/HMailCommand.h"

const HValue* HMailCommand::Send(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SaveData(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Save(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Preview(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetForwardFiles(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Receive(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetMailCheckInterval(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CheckNewMail(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DELE(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::Read(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteAttachFiles(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AutoNewLine(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetPreviewDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetSaveDataDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetDataWithSignature(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetIncludedMail(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ClearIncludedMail(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetFlag(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetCommon(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ExtractMailAddress(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ExtractMailName(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ParseNameData(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SplitAddress(HArgs&)
{
    return CommandNull();
}
