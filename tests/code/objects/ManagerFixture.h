// Test fixture for the database managers: a scratch user folder with its
// data folder, the store services of the program shell played by a small
// double that opens and creates SQLite stores as the shell does
// (StoreServicesDouble.h), and the
// stores other requests hold (HeldStores.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HeldStores.h"
#include "ScratchDirectory.h"
#include "objects/store/HDistDatabaseManager.h"
#include "StoreServicesDouble.h"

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
