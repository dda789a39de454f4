// The command object "Enquete" (see HEnqueteCommand.h).
#include "QV/command/HEnqueteCommand.h"

#include "QVObject/common/SimpleReplyOptions.h"
#include "TXTools/process/HException.h"

const HValue* HEnqueteCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HEnqueteCommand> table[] = {
        {"Vote", 3, &HEnqueteCommand::Vote},
        {"GetOption", 2, &HEnqueteCommand::GetOption},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HEnqueteCommand::Vote(HArgs& args)
{
    HObject* holder = CommandArgObject(args, 0);
    const uint32_t optionId = CommandArgID(args, 2);
    if (!holder || !optionId)
        return CommandNull();
    return CommandBoolean(ToggleEnqueteVote(holder, optionId, CommandArgInt(args, 1) != 0));
}

const HValue* HEnqueteCommand::GetOption(HArgs& args)
{
    HObject* holder = CommandArgStoredObject(args, 0);
    if (!holder || CommandArgIsEmpty(args, 1))
        return CommandNull();
    HObject* option = GetEnqueteOption(holder, CommandArgID(args, 1));
    if (!option)
        HTHROW(HServerException, 101);
    return CommandObject(option);
}
