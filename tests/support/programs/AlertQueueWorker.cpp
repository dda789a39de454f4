// A stand-in for the requests that share a notification queue, for the
// multi-process test of the queue. "write <user dir> <writer> <events>
// <users>" raises each event for every user, one request (queue, flush) an
// event. "read <user dir> <users> <stop file> <out file>" runs one request
// after another, each a forked process that drains every user's queue,
// flushes and then appends "<user> <object id>" lines of what it handled to
// the out file; a request whose handler throws ends without its commit.
// A reader stops once the stop file exists and a request found nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/logs/LogChannels.h"
#include "TXTools/files/UserDirectory.h"

namespace {

constexpr int kNothingHandled = 0;
constexpr int kHandled = 1;
constexpr int kFailed = 3;

uint32_t g_user = 0;
std::string g_records;

int RecordEvent(const HInternalAlertData& alert)
{
    if (alert.Subject == "throw")
        throw std::runtime_error("handler failed");
    g_records += std::to_string(g_user) + " " + alert.OID + "\n";
    return 1;
}

int Write(int writer, int events, uint32_t users)
{
    std::vector<uint32_t> recipients;
    for (uint32_t user = 1; user <= users; ++user)
        recipients.push_back(user);
    for (int event = 0; event < events; ++event) {
        HInternalAlertData alert;
        alert.AppName = "Message";
        alert.OID = std::to_string(writer * 100000 + event);
        alert.CTime = 1700000000 + event;
        alert.Subject = writer == 0 && event % 25 == 7 ? "throw" : "件名 " + alert.OID;
        alert.Data = std::string(300, 'x');  // more than one write of the stream
        if (!HAlertLogic::QueueAlertEvent(0, 0, alert, recipients))
            return 2;
        FlushAlertQueue(true);
    }
    return 0;
}

int OneRequest(uint32_t users, const char* outPath)
{
    try {
        for (g_user = 1; g_user <= users; ++g_user)
            ProcessUserAlertQueue(g_user, nullptr, false, 0);
    } catch (const std::exception&) {
        return kFailed;
    }
    FlushAlertQueue(true);
    if (g_records.empty())
        return kNothingHandled;
    const int out = open(outPath, O_WRONLY | O_APPEND | O_CREAT, 0600);
    const bool written = out >= 0 && write(out, g_records.data(), g_records.size()) ==
                                         static_cast<ssize_t>(g_records.size());
    if (out >= 0)
        close(out);
    return written ? kHandled : 2;
}

int Read(uint32_t users, const char* stopPath, const char* outPath)
{
    RegisterAlertHandler("Message", 0, &RecordEvent);
    for (;;) {
        const bool stopping = FileExists(stopPath);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0)
            _exit(OneRequest(users, outPath));  // as a request: no destructors after it
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return 2;
        const int result = WEXITSTATUS(status);
        if (result != kNothingHandled && result != kHandled && result != kFailed)
            return 2;
        if (stopping && result == kNothingHandled)
            return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    SetUserDirectory(argv[2]);
    ConfigureLogChannels(argv[2], false);
    if (mode == "write" && argc == 6)
        return Write(std::atoi(argv[3]), std::atoi(argv[4]), static_cast<uint32_t>(std::atoi(argv[5])));
    if (mode == "read" && argc == 6)
        return Read(static_cast<uint32_t>(std::atoi(argv[3])), argv[4], argv[5]);
    return 2;
}
