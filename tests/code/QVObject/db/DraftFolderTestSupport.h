// Fixture of the draft key and draft file tests: the database application's
// test system with the scratch folder as the file folder, the request at
// midnight UTC (slot 1), and no folder pending removal before or after.
#pragma once

#include <cstdint>

#include "DBTestSupport.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"

class DraftFolderTest : public DBTest {
protected:
    // 2026-12-20 00:00:00 UTC.
    static constexpr int32_t kMidnightUTC = 1797724800;

    void SetUp() override
    {
        DBTest::SetUp();
        system.fileDirectory = scratch.Path();
        system.requestTime = kMidnightUTC;
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    }
    void TearDown() override
    {
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        DBTest::TearDown();
    }
};
