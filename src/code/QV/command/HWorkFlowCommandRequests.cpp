// Requests and approvals of the command object "WorkFlow".
#include "QV/command/HWorkFlowCommand.h"

const HValue* HWorkFlowCommand::WorkCreate(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkDelete(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkRemove(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::DraftWorkRemove(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkCancel(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkModify(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkRouteAll(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkCheck(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkSend(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkReSend(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkHandle(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkFinish(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkItemValue(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::DraftWorkItemValue(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FilesClear(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FileClear(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::AddWorkMember(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ChangeWorkMember(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkStop(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetCurrentTitle(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetCurrentMember(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetCurrentUserName(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsCurrentUserMyself(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::CheckWorkHandle(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::DeleteAllWork(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::TitlesContainsUser(HArgs&)
{
    return CommandNull();
}
