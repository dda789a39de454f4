// Test fixture for the database managers: a scratch user folder with its
// data folder, the store services of the program shell played by a small
// double that opens and creates SQLite stores as the shell does, and the
// stores other requests hold (HeldStores.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HeldStores.h"
#include "ScratchDirectory.h"
#include "objects/HDistDatabaseManager.h"
#include "objects/HStoreServices.h"

// Opens a store for reading when asked for mode 1 and for writing
// otherwise, never attached; records what it is told to record.
class StoreServicesDouble : public HStoreServices {
public:
    int OpenDatabase(HDatabase* store, const char* name, int mode, uint32_t id, const char* extension, int fullPath,
                     int retrySeconds, int attach) override;
    void CreateDatabase(HDatabase* store, const char* name, uint32_t id, const char* extension) override;
    void ReportDatabaseError(HDatabase* store, const char* fileName) override;

    // Called before each creation (to let "another process" win the race).
    std::function<void()> beforeCreate;
    std::vector<std::string> reports;
    int opens = 0;
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The full path of a store file of the data folder ("message/message1").
    std::string StoreFile(const std::string& name) const;
    // A message catalogue whose "DatabaseMax" is n (none for n 0).
    void MakeCatalogue(int n);
    // The messages manager's names given to a manager.
    static void NameAsMessages(HDatabaseManager& manager);

    ScratchDirectory scratch;
    StoreServicesDouble services;
};
