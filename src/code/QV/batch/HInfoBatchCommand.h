// HInfoBatchCommand: the job "info", which answers one question about the
// installation as JSON on standard output: "-view schema_version" prints
// {"schema_version":"<SchemeVer>"}. It only reads, so it sets no
// maintenance window of its own; during any window in force it refuses
// with HServerException 10105.
#pragma once

#include "QV/batch/HBatchCommandBase.h"

class HInfoBatchCommand : public HBatchCommandBase {
public:
    HInfoBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

private:
    HBasicString<> m_viewName;
};
