// The command object "History" (see HHistoryCommand.h).
#include "QV/command/HHistoryCommand.h"

#include <vector>

#include "QVObject/notify/HistoryLogic.h"

const HValue* HHistoryCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HHistoryCommand> table[] = {
        {"PersonalHistoryList", 1, &HHistoryCommand::PersonalHistoryList},
        {"AddPersonalNoticeHistory", 1, &HHistoryCommand::AddPersonalNoticeHistory},
        {"DeleteHistories", 0, &HHistoryCommand::DeleteHistories},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HHistoryCommand::PersonalHistoryList(HArgs& args)
{
    HHistoryLogic::GetHistoryList(CommandArgText(args, 0).GetText());
    return CommandNull();
}

const HValue* HHistoryCommand::AddPersonalNoticeHistory(HArgs& args)
{
    HObject* entry = HHistoryLogic::AddNoticeHistory(CommandArgText(args, 0).GetText(), CommandArgID(args, 1),
                                                     CommandArgID(args, 2), CommandArgID(args, 3),
                                                     CommandArg(args, 3));
    return CommandObject(entry);
}

const HValue* HHistoryCommand::DeleteHistories(HArgs&)
{
    const std::vector<uint32_t> ids = RequestParameterIDs("EID");
    if (!ids.empty())
        HHistoryLogic::RemoveHistories(ids.data(), static_cast<int32_t>(ids.size()));
    return CommandNull();
}
