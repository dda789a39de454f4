// The program shell's store services played by a small double for tests of
// code that opens stores through them: stores are named by the shell's
// store path rule in the data folder and opened as real SQLite stores.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/shell/HStoreServices.h"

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
