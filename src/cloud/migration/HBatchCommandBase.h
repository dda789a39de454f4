// migration::HBatchCommandBase: the job base of the two console tools, the
// batch job base of qv in the tools' form. The command is named after the
// program file; the options add "-v", "-h" (or "/?"), "-l" (log file or
// folder) and "-i" (installation folder); the log lies beside the program
// (the current folder) unless "-l" moves it; there is no result log, pid
// file or result mail, and maintenance mode stays off. Every failure ends
// with the failure status, as for the jobs of qv.
#pragma once

#include <utility>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

namespace migration {

class HBatchCommandBase : public ::HBatchCommandBase {
public:
    using OptionHelp = std::vector<std::pair<std::string, std::string>>;

    HBatchCommandBase(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) final;
    // The command's work on the installation; true when it completed.
    virtual bool Execute(HCGIArgs& args) = 0;
    void GetLogFolder(HBasicString<>& out) override;
    void GetLogPath(HBasicString<>& out, bool create) override;

    virtual void PrintHelp();
    // Options and their descriptions in the order shown; a key is the
    // option without "-", with an argument name after a blank.
    virtual void AddOptionHelp(OptionHelp& table);
    virtual void GetVersion(HBasicString<>& out) { out.Empty(); }

    // The installation folder (ending in "/"): the program's folder unless
    // "-i" named another.
    static const HBasicString<>& GetInstallationFolder();
    static void SetInstallationFolder(const char* folder);

protected:
    void LogStart() override;

private:
    HBasicString<> m_logPath;
    HBasicString<> m_logFolder;
};

} // namespace migration
