// Drafts, lists and helpers of the command object "WorkFlow".
#include "QV/command/HWorkFlowCommand.h"

const HValue* HWorkFlowCommand::ValueToString(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::DateCheck(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetDraftTop(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetWorkDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetTitleDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::CheckWorkDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ClearTitleDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormDraftSetDefUser(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetFormDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::CreateListSearchTemporary(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::CompareAsString(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetListIndex(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::CheckSpace(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetSearch(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetUserNotifyForward(HArgs&)
{
    return CommandNull();
}
