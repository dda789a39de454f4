// HToDoCommand: the command object "ToDo", which edits the signed-in user's
// to-do list from the request of the submitted page: entries with a name,
// category, priority, memo and due date, finished ones moving into the
// history. Everything is in the user's own store (a guest is refused).
#pragma once

#include "QV/command/HCommandBase.h"

class HToDoCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Entry(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Finish(HArgs& args);
    const HValue* CancelFinished(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* SetUserCategory(HArgs& args);
    const HValue* Draft(HArgs& args);
    const HValue* DeleteHistoryAll(HArgs& args);
    const HValue* IDDraft(HArgs& args);
    const HValue* ConvertToDoHistory(HArgs& args);
};
