// The cabinet pages in a real browser: Debian's Chromium, headless, driven
// by chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium. taro makes a folder only he may use and uploads
// a file into it; hanako neither sees the folder in the list, nor lists its
// files, nor downloads the file.
// The cabinet store and the stored bytes are read back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../program/LoginBrowser.h"
#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "ServerProcess.h"
#include "objects/model/HTarget.h"

namespace browser_tests {
namespace {

class CabinetInChromium : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        LoginThroughLighttpd::SetUp();
        std::filesystem::remove_all(Home() + "/tx5/file/Cabinet");
        ASSERT_TRUE(RunInChildProcess([&] {
            std::filesystem::remove(CabinetPath());
            HSQLiteDatabase store;
            return store.Create(CabinetPath().c_str(), 3, nullptr) &&
                   store.SetObject("Cabinet", store.CreateObject("Object")) == 1 && store.Commit(1) &&
                   store.Close(nullptr);
        }));
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override
    {
        m_driver.Stop();
        std::filesystem::remove(CabinetPath());
    }
    static std::string CabinetPath() { return Home() + "/tx5/data/cabinet.odbx"; }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(CabinetInChromium, AFolderOnlyItsOwnerMayUseIsNeitherListedNorDownloadedByAnother)
{
    const std::string upload = Home() + "/tx5/tmp/salaries.txt";
    const std::string bytes = "taro 100\nhanako 200\n";
    std::ofstream(upload, std::ios::binary) << bytes;
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\ntaro secret1\nhanako hana-pw\n" + m_ids["taro"] + "\n" + upload + "\nPayroll\n";
    const std::string output = RunPythonReference("chromium_cabinet.py", input);
    std::istringstream lines(output);
    std::string folder, file, owner, list, folders, download;
    std::getline(lines, folder);
    std::getline(lines, file);
    std::getline(lines, owner);
    std::getline(lines, list);
    std::getline(lines, folders);
    std::getline(lines, download);
    ASSERT_EQ(folder.rfind("folder ", 0), 0u) << output;
    ASSERT_EQ(file.rfind("file ", 0), 0u) << output;
    const std::string folderID = folder.substr(7);
    const std::string fileID = file.substr(5);
    EXPECT_EQ(owner, "owner lists yes") << output;
    EXPECT_NE(list.find("10103"), std::string::npos) << output;
    EXPECT_EQ(list.find("Salaries"), std::string::npos) << output;
    EXPECT_EQ(folders, "other folders (none)") << output;
    EXPECT_NE(download.find("10103"), std::string::npos) << output;
    EXPECT_EQ(download.find("hanako 200"), std::string::npos) << output;

    // The file lies in the folder with the uploaded bytes.
    EXPECT_EQ(FileBytes(Home() + "/tx5/file/Cabinet/" + fileID), bytes);
    const std::string out = Home() + "/tx5/tmp/cabinet-read";
    ASSERT_TRUE(RunInChildProcess([&] {
        RegisterStoredClasses();
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open(CabinetPath().c_str(), 1, &error, 10, nullptr))
            return false;
        HObject* root = store.GetObject("Cabinet");
        auto* stored = InterfaceOf<HTarget>(InterfaceOf<HCollection>(root->GetObject("Files"))->GetByID(std::stoul(fileID)));
        HObject* in = stored ? stored->GetRelation("Folder", RELATION_LIST_LINK, nullptr) : nullptr;
        std::ofstream(out) << (in ? std::to_string(in->GetID()) + " " + in->GetProperty("Name")->GetString() : "(none)");
        return store.Close(nullptr);
    }));
    EXPECT_EQ(FileBytes(out), folderID + " Payroll");
}

}  // namespace
}  // namespace browser_tests
