// The holiday download against a holiday data service of Python's
// http.server on loopback, through an HTTP service bound as the program
// binds the system's: the file it writes is the one the holiday CSV import
// reads, a refused, failed or cut-short download leaves the old file as it
// was, and an answer other than 200 is recorded as the HTTP error. Also the
// marker of the timed download.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QVObject/schedule/ScheduleCsvImport.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "ScheduleAccessFixture.h"
#include "ServerProcess.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "script/HHttpClient.h"
#include "script/HHttpResponse.h"
#include "script/HHttpService.h"

namespace {

std::string g_url;
std::vector<std::string> g_recorded;  // status and client error of each recorded response

HHttpResponse& GetNoCache(const char* url)
{
    static HHttpService service;
    HHttpClient& client = service.GetClient();
    client.AddHeader("Cache-Control", "no-cache");
    client.AddHeader("Pragma", "no-cache");
    return *service.RequestString(HHttpClient::kGet, url, nullptr, HHttpClient::kHttp10);
}

void RecordHttpError(const HHttpResponse& response)
{
    g_recorded.push_back(std::to_string(response.GetStatusCode()) + "/" + std::to_string(response.GetErrorCode()));
}

class HolidayDownload : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        As(alice, true);
        system.fileDirectory = scratch / "file";
        port = FindFreePort();
        if (!server.Start({FindProgram("python3"), QV_TEST_SOURCE_DIR "/fixtures/holiday_server.py",
                           std::to_string(port)},
                          port, scratch / "server.log"))
            GTEST_SKIP() << server.Failure();
        SetHolidayDataUrlSource([] { return g_url; });
        SetHolidayHttpHooks({&GetNoCache, &RecordHttpError});
        g_recorded.clear();
    }
    void TearDown() override
    {
        SetHolidayDataUrlSource(nullptr);
        SetHolidayHttpHooks({});
        ScheduleAccess::TearDown();
    }
    void Serve(const std::string& path) { g_url = path.empty() ? "" : Url(port, path); }
    // Where nobody listens: the connection is refused.
    void ServeNobody() { g_url = Url(refusing.Port(), "/holidays.csv"); }
    static std::string Url(uint16_t at, const std::string& path)
    {
        return "http://127.0.0.1:" + std::to_string(at) + path;
    }
    std::string HolidayFile() { return scratch / "file/Calendar/Holiday"; }
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ServerProcess server;
    uint16_t port = 0;
    RefusingPort refusing;
};

TEST_F(HolidayDownload, TheDownloadedFileIsWhatTheHolidayImportReads)
{
    Serve("/holidays.csv");
    ImportHolidays();
    const std::vector<HCsvRowFailure> failures =
        ImportCsvRows(HolidayFile().c_str(), "Shift_JIS", false,
                      [](const HCsvRow& row) { return ImportHolidayCSVRow(row, Day(2025, 1, 1), false); });
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 1)), "元日");
    EXPECT_EQ(GetHolidayName(Day(2025, 2, 11)), "建国記念の日");
    EXPECT_EQ(GetHolidayName(Day(2025, 5, 3)), "憲法記念日");
}

TEST_F(HolidayDownload, AFailedDownloadLeavesTheOldFile)
{
    Serve("/holidays.csv");
    ImportHolidays();
    const std::string good = Read(HolidayFile());
    ASSERT_FALSE(good.empty());
    for (const char* path : {"/missing", "/partial", ""}) {
        Serve(path);
        EXPECT_EQ(ThrownCode<HServerException>([] { ImportHolidays(); }), 14327) << path;
        EXPECT_EQ(Read(HolidayFile()), good) << path;
    }
    ServeNobody();
    EXPECT_EQ(ThrownCode<HServerException>([] { ImportHolidays(); }), 14327);
    EXPECT_EQ(Read(HolidayFile()), good);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "file/Calendar"),
                            std::filesystem::directory_iterator()),
              1);
}

// The error page learns why: a refusal and a failed connection are recorded
// as the responses they were; a 200 cut short and a missing address are
// failures with nothing to record.
TEST_F(HolidayDownload, AnAnswerOtherThan200IsRecorded)
{
    for (const char* path : {"/missing", "/partial", ""}) {
        Serve(path);
        EXPECT_EQ(ThrownCode<HQVException>([] { ImportHolidays(); }), 14327) << path;
    }
    Serve("/holidays.csv");
    ImportHolidays();
    ServeNobody();
    EXPECT_EQ(ThrownCode<HQVException>([] { ImportHolidays(); }), 14327);
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"404/404", "0/3"}));
}

TEST_F(HolidayDownload, WithoutTheSystemsServiceNothingIsFetched)
{
    Serve("/holidays.csv");
    SetHolidayHttpHooks({});
    EXPECT_EQ(ThrownCode<HQVException>([] { ImportHolidays(); }), 14327);
    EXPECT_FALSE(std::filesystem::exists(HolidayFile()));
}

TEST_F(HolidayDownload, AFileFolderThatCannotBeMadeIsRefused)
{
    Serve("/holidays.csv");
    std::ofstream(scratch / "blocker") << "a file where the folder would be";
    system.fileDirectory = scratch / "blocker";
    EXPECT_EQ(ThrownCode<HServerException>([] { ImportHolidays(); }), 101);
}

using HolidayMarker = ScheduleAccess;

TEST_F(HolidayMarker, TheMarkerLiesInTheSystemFolderOfTheDataFolder)
{
    SetUserDirectory((scratch.Path() + "/").c_str());
    SetDataFolderName("data");
    const std::string marker = GetAutoImportHolidayMarkerPath();
    EXPECT_EQ(marker, scratch.Path() + "/data/system/autoImportHoliday");
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "data/system"));
    SetUserDirectory(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetAutoImportHolidayMarkerPath(); }), 101);
}

} // namespace
