// HHistoryCommand: the command object "History", which adds and deletes
// entries of the signed-in user's notice history.
#pragma once

#include "QV/command/HCommandBase.h"

class HHistoryCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (name): makes sure the user's history list of that name exists.
    const HValue* PersonalHistoryList(HArgs& args);
    // (kind, id, id, id): the new entry, or null when nothing was recorded.
    const HValue* AddPersonalNoticeHistory(HArgs& args);
    // Every request parameter "EID": the entries removed in order.
    const HValue* DeleteHistories(HArgs& args);
};
