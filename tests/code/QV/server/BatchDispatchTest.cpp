// The choice of the batch job from the command-line parameters. Each case
// runs in a child process: the parameter list and the job table are
// process-wide.
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "QV/program/HQVServer.h"
#include "QV/server/BatchDispatch.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/process/HException.h"

namespace {

std::string g_ran;

bool RecordJob(HServer&, HCGIArgs&, const char* jobName)
{
    g_ran += std::string(g_ran.empty() ? "" : ",") + jobName;
    return false;  // a run that answers no result
}

} // namespace

TEST(BatchDispatch, JobByName)
{
    const struct {
        std::vector<const char*> arguments;
        const char* ran;
        int thrownCode;
    } cases[] = {
        {{"-x", "BACKUP"}, "BACKUP", 0},
        {{"-X", "backup"}, "backup", 0},
        {{"-x", "convertdbx"}, "convertdbx", 0},  // the conversion job, under the name it was given
        {{"-x"}, "", 0},
        {{"-y", "backup"}, "", 0},
        {{"-x", "-csv"}, "", 0},
        {{"-csv"}, "csv", 0},
        {{"-x", "unknown"}, "", 0},
        {{"-x", "upgrade"}, "upgrade", 101},  // an upgrade without result is an error
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(RunInChildProcess([&] {
            for (const char* name : {"backup", "convertdb", "csv", "upgrade"})
                RegisterBatchJob(name, RecordJob);
            HQVServer server;
            for (const char* argument : c.arguments)
                GetRequestArgs().Add(argument)->GetValue().SetInt(1);
            int code = 0;
            try {
                RunBatchDispatch(server);
            } catch (const HServerException& error) {
                code = error.GetCode();
            }
            return g_ran == c.ran && code == c.thrownCode && server.GetExitCode() == 0;
        })) << (c.arguments.empty() ? "" : c.arguments[0]) << " " << c.ran;
    }
}
