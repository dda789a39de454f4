// The command object "Logger" (see HLoggerCommand.h).
#include "QV/command/HLoggerCommand.h"

#include "QVObject/admin/OperationLogSettings.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HServerServices.h"

const HValue* HLoggerCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HLoggerCommand> table[] = {
        {"GetList", 1, &HLoggerCommand::GetList},
        {"Record", 5, &HLoggerCommand::Record},
        {"IsEnableEvent", 2, &HLoggerCommand::IsEnableEvent},
        {"SetEnableEvent", 3, &HLoggerCommand::SetEnableEvent},
        {"GetStoreLimit", 0, &HLoggerCommand::GetStoreLimit},
        {"SetStoreLimit", 1, &HLoggerCommand::SetStoreLimit},
        {"Delete", 1, &HLoggerCommand::Delete},
        {"Export", 2, &HLoggerCommand::Export},
        {"SaveConfig", 0, &HLoggerCommand::SaveConfig},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HLoggerCommand::GetList(HArgs& args)
{
    // The log tells what every user did: it is the administrator's to read.
    RequireAdministratorID();
    m_list.SetProperty("Date", CommandArg(args, 0));
    return CommandObject(&m_list);
}

const HValue* HLoggerCommand::Record(HArgs& args)
{
    const HBasicString<> application = CommandArgText(args, 2);
    const HBasicString<> label = CommandArgText(args, 3);
    const HBasicString<> operation = CommandArgText(args, 4);
    const HBasicString<> detail = CommandArgText(args, 6);
    if (GetServer()->IsCloudMode()) {
        const bool failed = StrICmp(CommandArgText(args, 0).GetText(), "success") != 0;
        WriteOperationLogNoop(failed, nullptr, application.GetText(), operation.GetText(), detail.GetText(), nullptr,
                              CommandArgInt(args, 1));
        return CommandNull();
    }
    HLogger::GetInstance().WriteWithAppLabel(CommandArgInt(args, 5), application.GetText(), label.GetText(),
                                             operation.GetText(), detail.GetText());
    return CommandNull();
}

const HValue* HLoggerCommand::IsEnableEvent(HArgs& args)
{
    return CommandTruth(IsLogEnabled(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText()));
}

const HValue* HLoggerCommand::SetEnableEvent(HArgs& args)
{
    return CommandTruth(SetLogEnabled(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText(),
                                      CommandArgInt(args, 2) != 0));
}

const HValue* HLoggerCommand::GetStoreLimit(HArgs&)
{
    HBasicString<> limit;
    if (!GetLogStoreLimit(limit))
        return CommandNull();
    return CommandText(limit);
}

const HValue* HLoggerCommand::SetStoreLimit(HArgs& args)
{
    return CommandTruth(SetLogStoreLimit(CommandArgText(args, 0).GetText()));
}

const HValue* HLoggerCommand::Delete(HArgs& args)
{
    DeleteLogFilesBefore(CommandArgAnyDate(args, 0));
    return CommandTrue();
}

const HValue* HLoggerCommand::Export(HArgs& args)
{
    return CommandTruth(PurgeOldLogFiles(CommandArg(args, 0), CommandArg(args, 1)));
}

const HValue* HLoggerCommand::SaveConfig(HArgs&)
{
    HLogger::GetInstance().SaveSettings();
    return CommandNull();
}
