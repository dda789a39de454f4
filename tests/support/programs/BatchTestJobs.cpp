// qv with a few extra batch jobs on the job base, so that the tests can run
// the base's rules (options, single instance, maintenance, stop file,
// deadline, "-kill", exit status) as real processes:
//   loop    appends a line to <user>/loop.txt every 20 ms for rounds=N
//           rounds (default 500), asking for a stop request between them;
//           keeps a pid file
//   fail    Execute answers false
//   throw   Execute throws an HQVException with code 123
//   quit    Execute ends early with the batch exception 19001
//   copy    CopyFileChecked(from=..., to=...)
//   gated   appends a line to <data>/gated.txt; waits only 1 s for the
//           page requests that hold the request gate
#include <fstream>
#include <string>
#include <unistd.h>

#include "QV/batch/BatchJobFiles.h"
#include "QV/batch/BatchJobs.h"
#include "QV/batch/HBatchCommandBase.h"
#include "QV/program/ProgramEntry.h"
#include "QV/server/BatchDispatch.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVPageScript.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"

namespace {

class LoopJob : public HBatchCommandBase {
public:
    LoopJob(const char* name, int wait) : HBatchCommandBase(name, wait) { m_writePidFile = true; }
    bool Execute(HServer&, HCGIArgs& args) override
    {
        const int rounds = args.Find("rounds") ? args.GetValue("rounds").GetInt() : 500;
        const std::string path = std::string(GetUserDirectory().GetText()) + "loop.txt";
        for (int round = 0; round < rounds; ++round) {
            if (IsStopRequested())
                return false;
            std::ofstream(path, std::ios::app) << round << "\n";
            usleep(20000);
        }
        return true;
    }
};

class FailJob : public HBatchCommandBase {
public:
    using HBatchCommandBase::HBatchCommandBase;
    bool Execute(HServer&, HCGIArgs&) override { return false; }
};

class ThrowJob : public HBatchCommandBase {
public:
    using HBatchCommandBase::HBatchCommandBase;
    bool Execute(HServer&, HCGIArgs&) override { HTHROW(HQVException, 123); }
};

class QuitJob : public HBatchCommandBase {
public:
    using HBatchCommandBase::HBatchCommandBase;
    bool Execute(HServer&, HCGIArgs&) override
    {
        LogMessage("Nothing to do");
        HTHROW(HBatchException, 19001);
    }
};

class CopyJob : public HBatchCommandBase {
public:
    using HBatchCommandBase::HBatchCommandBase;
    bool Execute(HServer&, HCGIArgs& args) override
    {
        return CopyFileChecked(args.GetValue("from").GetString(), args.GetValue("to").GetString(), false);
    }
};

class GatedJob : public HBatchCommandBase {
public:
    GatedJob(const char* name, int wait) : HBatchCommandBase(name, wait) { m_gatedRequestSeconds = 1; }
    bool Execute(HServer&, HCGIArgs&) override
    {
        HBasicString<> data;
        GetMaintenanceDataFolder(data);
        std::ofstream(std::string(data.GetText()) + "/gated.txt", std::ios::app) << "ran\n";
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    HQVPageScript pageScript;
    pageScript.Install();
    RegisterBatchJob("loop", &RunBatchJob<LoopJob>);
    RegisterBatchJob("fail", &RunBatchJob<FailJob>);
    RegisterBatchJob("throw", &RunBatchJob<ThrowJob>);
    RegisterBatchJob("quit", &RunBatchJob<QuitJob>);
    RegisterBatchJob("copy", &RunBatchJob<CopyJob>);
    RegisterBatchJob("gated", &RunBatchJob<GatedJob>);
    return RunProgram(argc, argv);
}
