// A scratch user folder for the notification queue's tests, with the
// process's queue manager emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "ScratchDirectory.h"
#include "TXTools/files/UserDirectory.h"

// The names of the files waiting in the user's queue folder; none when
// the folder is missing.
inline std::vector<std::string> QueuedFileNames(uint32_t user)
{
    std::string folder;
    std::vector<std::string> names;
    if (GetUserQueueFolder(user, folder))
        ListQueueFolder(folder, names);
    return names;
}

class QueueTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        GetAlertManager().Flush(true);
    }
    void TearDown() override
    {
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        SetUserDirectory(nullptr);
    }

    static std::string QueueFolder(uint32_t user)
    {
        std::string folder;
        EXPECT_TRUE(GetUserQueueFolder(user, folder));
        return folder;
    }
    static std::string DamagedFolder(uint32_t user)
    {
        std::string folder;
        EXPECT_TRUE(GetUserDamagedFolder(user, folder, false));
        return folder;
    }
    // Every file name of the folder, claims and temporary files included.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        ListQueueFolder(folder, names);
        return names;
    }
    // A valid event of the application about the object.
    static HInternalAlertData Alert(const char* app, const char* key, const char* oid, const char* subject = "件名")
    {
        HInternalAlertData alert;
        alert.AppName = app;
        alert.DBKey.SetString(key);
        alert.OID = oid;
        alert.CTime = 1700000000;
        alert.MTime = 1700000060;
        alert.CreateorID = 3;
        alert.Creator = "山田";
        alert.Subject = subject;
        return alert;
    }

    ScratchDirectory scratch;
};
