// HMigrateBatchCommand: the job "migrate". It turns the message
// confirmation folders of the file folder into status files, for at most
// 300 seconds a run; the walk commits as it goes, so a later run carries on
// with what is left and work done before a failure stays done.
#pragma once

#include "QV/batch/HBatchCommandBase.h"

class HMigrateBatchCommand : public HBatchCommandBase {
public:
    HMigrateBatchCommand(const char* name, int openWaitSeconds);

    bool Execute(HServer& server, HCGIArgs& args) override;
};
