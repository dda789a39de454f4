// The command object "Where" (see HWhereCommand.h).
#include "QV/command/HWhereCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QVObject/schedule/PresenceLogic.h"
#include "script/ScriptNames.h"

const HValue* HWhereCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HWhereCommand> table[] = {
        {"ChangeStatus", 2, &HWhereCommand::ChangeStatus},
        {"GetSyncData", 1, &HWhereCommand::GetSyncData},
        {"Draft", 0, &HWhereCommand::Draft},
        {"ClearSyncData", 1, &HWhereCommand::ClearSyncData},
        {"SetUserWherePlaces", 0, &HWhereCommand::SetUserWherePlaces},
        {"SetUserWhereSync", 0, &HWhereCommand::SetUserWhereSync},
        {"SetWhereSync", 0, &HWhereCommand::SetWhereSync},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HWhereCommand::ChangeStatus(HArgs& args)
{
    SetWherePlace(CommandArgID(args, 0), CommandArgText(args, 1).GetText());
    return CommandNull();
}

const HValue* HWhereCommand::GetSyncData(HArgs& args)
{
    const char* state = SetRequestStatusTime(CommandArgID(args, 0), []() -> HValue& {
        return GetRequestArgs().FindOrAdd("StatusTime")->GetValue();
    });
    return CommandText(state);
}

const HValue* HWhereCommand::Draft(HArgs&)
{
    const HValue memoTime = LookupValue("MemoTime");
    HWhereMemoDraft draft;
    draft.whom = &RequestParameter("Whom");
    draft.request = &RequestParameter("Request");
    draft.tel = &RequestParameter("Tel");
    draft.memo = &RequestParameter("Memo");
    draft.memoTime = *memoTime.GetTime();
    SetWhereMemoDraft(draft);
    return CommandNull();
}

const HValue* HWhereCommand::ClearSyncData(HArgs& args)
{
    ClearWhereStatus(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HWhereCommand::SetUserWherePlaces(HArgs&)
{
    const HBasicString<> places(RequestParameter("Event").GetString());
    SetWherePlaces(places.GetText(), RequestParameter("Show").GetInt() == 0 ? 1 : 0);
    return CommandNull();
}

const HValue* HWhereCommand::SetUserWhereSync(HArgs&)
{
    SetUserSyncWhere(RequestParameter("SyncWhere").GetInt());
    return CommandNull();
}

const HValue* HWhereCommand::SetWhereSync(HArgs&)
{
    SetSyncWhere(RequestParameter("SyncWhere").GetInt());
    return CommandNull();
}
