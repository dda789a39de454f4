// HSupportBatchCommand: the job "support", a report for the maker's support
// of where and as whom the program runs, its version, the stored data
// version, the operating system, and for every path given with "-D" (one
// level deep) or "-R" (the whole tree) and its ancestors: size, times,
// owner, group and permission bits. A path it cannot read is reported and
// passed over; the report always completes.
#pragma once

#include <string>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HSupportBatchCommand : public HBatchCommandBase {
public:
    HSupportBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

private:
    void ReportPath(const std::string& path, bool recursive);
    // "Access <path>" and its status lines; false when it cannot be read
    // (logged unless quiet).
    bool ReportEntry(const std::string& path, bool quiet);
    void ReportAncestors(const std::string& path);

    std::vector<std::string> m_pathList;
    std::vector<std::string> m_treeList;
};
