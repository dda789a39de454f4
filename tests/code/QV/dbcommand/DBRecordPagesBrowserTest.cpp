// The record pages in a real browser: Debian's Chromium, headless, driven by
// chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium. taro, who alone may read the database, attaches
// a file on the record form, fills its typed inputs and saves the record,
// then finds it through the search form; hanako finds nothing. The stored
// record and file are read back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DBRecordPagesInstallation.h"
#include "ServerProcess.h"

namespace dbrecord_pages {
namespace {

class DBRecordPagesInChromium : public DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        DBRecordPagesInstallation::SetUp();
        KeepRecordsToTaro();
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override { m_driver.Stop(); }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(DBRecordPagesInChromium, ARecordEnteredWithTypedInputsIsFoundByItsReaderOnly)
{
    const std::string upload = Home() + "/tx5/tmp/plan.txt";
    std::ofstream(upload, std::ios::binary) << "plan of the trip\n";
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\ntaro secret1\nhanako hana-pw\n" + std::to_string(did) + "\n" +
                              std::to_string(fid["Title"]) + " " + std::to_string(fid["Price"]) + " " +
                              std::to_string(fid["Due"]) + " " + std::to_string(fid["Size"]) + " " +
                              std::to_string(fid["Attachment"]) + "\n" + upload + "\nKanazawa\n";
    const std::string output = RunPythonReference("chromium_dbrecord.py", input);
    std::istringstream lines(output);
    std::string saved, found, otherSearch, otherList;
    std::getline(lines, saved);
    std::getline(lines, found);
    std::getline(lines, otherSearch);
    std::getline(lines, otherList);
    EXPECT_EQ(saved, "saved 1") << output;
    EXPECT_EQ(found, "found 1") << output;
    EXPECT_EQ(otherSearch.rfind("other search ", 0), 0u) << output;
    EXPECT_EQ(otherSearch.find("Kanazawa"), std::string::npos) << output;
    EXPECT_EQ(otherList.rfind("other list ", 0), 0u) << output;
    EXPECT_EQ(otherList.find("Kanazawa"), std::string::npos) << output;
    // Refused with the read right's code.
    EXPECT_NE(otherList.find("13722"), std::string::npos) << output;
    EXPECT_NE(otherSearch.find("13722"), std::string::npos) << output;

    EXPECT_EQ(Records(did, {"Title", "Price", "Due", "Size", "Attachment"}),
              "1 Title=Kanazawa Price=1234.000000 Due=da.2026.2.14 Size=M Attachment=plan.txt\n");
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/DB/" + std::to_string(did) + "/" +
                                                                 std::to_string(fid["Attachment"])))
        stored.push_back(FileBytes(entry.path()));
    EXPECT_EQ(stored, std::vector<std::string>{"plan of the trip\n"});
}

} // namespace
} // namespace dbrecord_pages
