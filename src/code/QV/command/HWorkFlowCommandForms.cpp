// Form folders, forms, items, routes and managers of the command object "WorkFlow".
#include "QV/command/HWorkFlowCommand.h"

const HValue* HWorkFlowCommand::FolderAdd(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FolderModify(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FolderDelete(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormAdd(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormCopy(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormInfo(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormMemo(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormDelete(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormSubject(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormOrder(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ItemAdd(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ItemModify(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ItemCopy(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ItemMove(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::TitleDelete(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::Authorize(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsManager(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsFolderManager(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetManager(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetFolderManagerAll(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ModifyManager(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormExportVer(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormExportItemsLabel(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormExportParallelType(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ImportFormCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::TitleAdd(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::TitleModify(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsDecisionTitle(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ChangeTitleOrder(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::ManageChangeRouteOrder(HArgs&)
{
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetTitleDefUsers(HArgs&)
{
    return CommandNull();
}
