// Batch job choice. "config" and "buildconfig" are answered here, and the
// timed tasks ("task") run only in cloud mode on an installation with its
// qv.ini; every other job comes from the registry.
#include "QV/server/BatchDispatch.h"

#include <cstdio>
#include <map>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// The map treats two names as one key when neither sorts before the other, so "Task" and "task"
// share an entry. Lookup and registration both depend on this order.
struct HNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

// The table is made at the first call and not destroyed, so a registration during static
// initialisation finds it ready in whatever order the units start, and it remains usable during
// exit.
std::map<std::string, HBatchJobRun, HNoCaseLess>& GetJobTable()
{
    static auto* const table = new std::map<std::string, HBatchJobRun, HNoCaseLess>;
    return *table;
}

// The name of the parameter after a first parameter "-x".
bool GetJobName(const HCGIArgs& args, HBasicString<>& name)
{
    HCGIArgs::Position position = args.GetHeadPosition();
    // A "-x" with nothing after it names no job, and the caller's name stays untouched.
    if (!position || StrICmp(HCGIArgs::ItemAt(position)->GetName().GetText(), "-x") != 0 || !position->pNext)
        return false;
    // The job is the next parameter's name, not its value.
    name = HCGIArgs::ItemAt(position->pNext)->GetName();
    return true;
}

bool IsCsvJob(const HCGIArgs& args)
{
    HCGIArgs::Position position = args.GetHeadPosition();
    return position && StrICmp(HCGIArgs::ItemAt(position)->GetName().GetText(), "-csv") == 0;
}

// The name is the key in the table, while jobName is the text handed to the job; the two can
// differ.
void RunRegistered(HServer& server, const char* name, const char* jobName)
{
    const auto job = GetJobTable().find(name);
    if (job == GetJobTable().end())
        return;
    const bool done = job->second(server, GetRequestArgs(), jobName);
    // A false result is turned into an exception for "upgrade" alone. For other jobs it is dropped
    // here, as they report failure through the exit code.
    if (!done && StrICmp(name, "upgrade") == 0)
        HTHROW(HServerException, 101);
}

} // namespace

void RegisterBatchJob(const char* name, HBatchJobRun run)
{
    GetJobTable()[name] = run;
}

void RunBatchDispatch(HServer& server)
{
    HCGIArgs& args = GetRequestArgs();
    HBasicString<> name;
    if (GetJobName(args, name)) {
        if (StrICmp(name.GetText(), "task") == 0) {
            HBasicString<> path;
            path.Format("%sqv.ini", GetUserDirectory().GetText());
            // A missing qv.ini sets exit code 1. With the file present but cloud mode off, nothing
            // runs and the exit code is left alone.
            if (!FileExists(path.GetText()))
                server.SetExitCode(1);
            else if (server.GetSettings().cloud)
                RunRegistered(server, "task", name.GetText());
        } else if (StrICmp(name.GetText(), "config") == 0) {
            std::printf("UserDir=%s", GetUserDirectory().GetText());
        } else if (StrICmp(name.GetText(), "buildconfig") != 0) {
            // Two names share one job: "convertdbx" looks up "convertdb" but passes on
            // "convertdbx", so the job can tell which was asked for.
            RunRegistered(server, StrICmp(name.GetText(), "convertdbx") == 0 ? "convertdb" : name.GetText(),
                          name.GetText());
        }
        // Once "-x" has named a job, the "-csv" test is not reached, even if that job is not
        // registered.
        return;
    }
    if (IsCsvJob(args))
        RunRegistered(server, "csv", "csv");
}
