// The command object "Notify" (see HNotifyCommand.h). Who may change what
// is checked by the logic, before it reads the request.
#include "QV/command/HNotifyCommand.h"

#include "QVObject/notify/ExternalNotify.h"
#include "objects/model/HTarget.h"

const HValue* HNotifyCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HNotifyCommand> table[] = {
        {"GetNotifyConfig", 0, &HNotifyCommand::GetNotifyConfig},
        {"CanUseNotify", 0, &HNotifyCommand::CanUseNotify},
        {"AddAllowDomain", 0, &HNotifyCommand::AddAllowDomain},
        {"ModifyAllowDomain", 0, &HNotifyCommand::ModifyAllowDomain},
        {"DeleteAllowDomain", 0, &HNotifyCommand::DeleteAllowDomain},
        {"SetUseNotify", 1, &HNotifyCommand::SetUseNotify},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HNotifyCommand::GetNotifyConfig(HArgs&)
{
    return CommandObject(HNotifyLogic::GetNotifyConfig());
}

const HValue* HNotifyCommand::CanUseNotify(HArgs&)
{
    return CommandBoolean(HNotifyLogic::IsUsable());
}

const HValue* HNotifyCommand::AddAllowDomain(HArgs&)
{
    const HBasicString<> protocol(RequestParameter("Protocol").GetString());
    const HBasicString<> domain(RequestParameter("Domain").GetString());
    return CommandInt(static_cast<int32_t>(HNotifyLogic::AddAllowDomain(protocol.GetText(), domain.GetText())));
}

const HValue* HNotifyCommand::ModifyAllowDomain(HArgs&)
{
    const HBasicString<> protocol(RequestParameter("Protocol").GetString());
    const HBasicString<> domain(RequestParameter("Domain").GetString());
    const uint32_t id = RequestParameter("ID").GetDWord();
    return CommandTruth(HNotifyLogic::ModifyAllowDomain(id, protocol.GetText(), domain.GetText()));
}

const HValue* HNotifyCommand::DeleteAllowDomain(HArgs&)
{
    return CommandBoolean(HNotifyLogic::DeleteAllowDomain(RequestParameter("ID").GetDWord()));
}

const HValue* HNotifyCommand::SetUseNotify(HArgs& args)
{
    HNotifyLogic::SetUseNotify(CommandArgInt(args, 0));
    return CommandNull();
}
