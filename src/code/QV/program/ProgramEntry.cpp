// The process set-up around the server run: file mode mask and core limit,
// version query, working folder, log channels, output buffer, class
// registrations, signals, then the run.
#include "QV/program/ProgramEntry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QV/program/HQVServer.h"
#include "QV/program/ProgramServices.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/HRecycleList.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/project/ProjectClasses.h"
#include "QVObject/report/ReportClasses.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "QVObject/todo/ToDoClasses.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/Environment.h"
#include "TXTools/logs/HPerfCounter.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/shell/HServerServices.h"
#include "objects/store/SQLiteCalls.h"
#include "platform/ProcessPrivacy.h"

namespace {
char g_outputBuffer[65536];
} // namespace

bool IsCgiRequest()
{
    HBasicString<> method;
    return GetEnv("REQUEST_METHOD", method) != nullptr;
}

void RegisterStoredClasses()
{
    RegisterCalendarClasses();
    RegisterBTreeApplicationClasses();
    RegisterFolderClasses();
    RegisterRecycleListClass();
    RegisterMailClasses();
    RegisterMyFolderClasses();
    RegisterTimeCardClasses();
    RegisterScheduleClasses();
    RegisterMessageClasses();
    RegisterAddressClasses();
    RegisterWorkFlowClasses();
    RegisterProjectClasses();
    RegisterReportClasses();
    RegisterToDoClasses();
    RegisterCabinetClasses();
    RegisterNoticeHistoryClasses();
    RegisterDatabaseClasses();
}

int RunProgram(int argc, char** argv)
{
    KeepProcessPrivate();
    HQVServer server;
    if (!IsCgiRequest() && argc > 1 && std::strcmp(argv[1], "-v") == 0) {
        std::fputs(kBuildNumber, stdout);
        return 0;
    }
    return RunServerProgram(server, argc, argv);
}

int RunServerProgram(HQVServer& server, int argc, char** argv)
{
    KeepProcessPrivate();
    HPerfCounter start;
    start.Start();
    const bool cgi = IsCgiRequest();
    // A client that goes away must not end the process before its commit.
    std::signal(SIGPIPE, SIG_IGN);
    HServer::SetProgramDirectory(argc > 0 ? argv[0] : "");
    ChangeDirectory(HServer::GetProgramDirectory().GetText());
    HBasicString<> userDir;
    GetEnv("X_TARVEX_QUADEN_USER_DIR", userDir);
    ConfigureLogChannels(userDir.IsEmpty() ? nullptr : userDir.GetText(), cgi);
    std::setvbuf(stdout, g_outputBuffer, _IOFBF, sizeof g_outputBuffer);
    RegisterStoredClasses();
    InstallProgramServices();
    try {
        server.RunProduct(argc, argv);
    } catch (...) {
        // Failures were reported by the run; what escapes it has no reader.
    }
    if (HSystem::IsPerformanceCount()) {
        HPerfCounter end;
        end.Start();
        std::printf("Time: %.3lf [sec], Query: %ld", end.SecondsSince(start),
                    static_cast<long>(GetSQLiteStatementCount()));
    }
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return server.GetExitCode();
}
