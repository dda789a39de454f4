// The holiday download as the program binds it: through the system object's
// no-cache GET to Python's http.server on loopback, a refusal left as the
// page's HTTP error ("ErrorCode") and a good answer written to the holiday
// data file of the system's file folder. Bound in a child process, so the
// rest of this test program keeps its unbound hooks.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcesses.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/program/ProgramServices.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "ThrownCode.h"
#include "TXTools/files/UserDirectory.h"

namespace {

std::string g_url;

} // namespace

TEST(HolidayDownloadBinding, GoesThroughTheSystemsHttpService)
{
    ScratchDirectory scratch;
    ScratchDirectory files;
    files.Write("holidays.csv", "2025-01-01,New Year\r\n");
    ServerProcess python;
    const uint16_t port = FindFreePort();
    if (!python.Start({FindProgram("python3"), "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                       "--directory", files.Path()},
                      port, scratch / "http.log"))
        GTEST_SKIP() << python.Failure();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    const std::string seen = TextFromChildProcess([&] {
        SetUserDirectory((scratch.Path() + "/").c_str());
        HGeneralServerLayer server;
        HQVSystem system;
        InstallProgramServices();
        SetHolidayDataUrlSource([] { return g_url; });
        std::string text;
        for (const char* path : {"/missing.csv", "/holidays.csv"}) {
            g_url = base + path;
            const int code = ThrownCode<HQVException>([] { ImportHolidays(); });
            text += std::string(path) + " " + std::to_string(code) + " " + system.GetProperty("ErrorCode")->GetString() +
                    "\n";
        }
        return text + ScratchDirectory::Read(std::string(system.GetFileDirectory()) + "/Calendar/Holiday");
    });
    EXPECT_EQ(seen, "/missing.csv 14327 HTTP_CLIENT_404\n/holidays.csv -1 HTTP_CLIENT_404\n2025-01-01,New Year\r\n");
}
