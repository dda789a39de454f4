// HWhereCommand: the command object "Where", the presence board: where a user
// is, the status mirrored from the time card, the presence memo draft, and
// the place menu and mirroring switches of the user and the installation.
// The presence logic decides who may change whose presence.
#pragma once

#include "QV/command/HCommandBase.h"

class HWhereCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* ChangeStatus(HArgs& args);
    const HValue* GetSyncData(HArgs& args);
    const HValue* Draft(HArgs& args);
    const HValue* ClearSyncData(HArgs& args);
    const HValue* SetUserWherePlaces(HArgs& args);
    const HValue* SetUserWhereSync(HArgs& args);
    const HValue* SetWhereSync(HArgs& args);
};
