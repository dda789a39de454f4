// HScheduleBatchCommand: the job "schedule". "-exec delete -e <year>"
// deletes every schedule event that ended before the first of January of
// that year; any other command word does nothing and succeeds. The year has
// no default, so "delete" without "-e" fails its options before anything
// is touched.
#pragma once

#include "QV/batch/HBatchCommandBase.h"
#include "TXTools/strings/HBasicString.h"

class HScheduleBatchCommand : public HBatchCommandBase {
public:
    HScheduleBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

private:
    int32_t m_year = 0;
    bool m_hasYear = false;
    HBasicString<> m_command;
};
