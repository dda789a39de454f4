// HOptimizeBatchCommand: the job "optimize". It compacts the SQLite object
// stores, one named after the job name ("-x optimize <store>") or every
// ".odbx" and ".dbmx" store below the data folder; "-B" runs the backup job
// first, "-R" rewrites every object of a store before compacting it. A run
// ended by the stop file or its time limit keeps the list of stores done in
// its status file, and the next run skips them.
#pragma once

#include <set>
#include <string>

#include "QV/batch/HBatchCommandBase.h"

class HOptimizeBatchCommand : public HBatchCommandBase {
public:
    HOptimizeBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool OpenLog() override;
    bool Execute(HServer& server, HCGIArgs& args) override;
    void Finish() override;

    bool RunOptimize();
    bool OptimizeFolder(const std::string& folder);
    bool OptimizeStore(const std::string& path);
    void GetStatusFilePath(HBasicString<>& out);

    // The text ends exactly in ".odbx" or ".dbmx".
    static bool IsStorePath(const std::string& path);

private:
    void ReadStatusFile();
    void AppendStatusLine(const std::string& path);
    // Logs why and ends the run early (the batch exception 19001).
    [[noreturn]] void EndEarly();

    std::string m_storePath;
    std::set<std::string> m_doneStores;
    bool m_backupFirst = false;
    bool m_repackFirst = false;
};
