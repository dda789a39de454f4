// The optimiser (see DBOptimizer.h).
#include "QVObject/db/housekeeping/DBOptimizer.h"

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/store/HSQLiteDatabase.h"

// Compacts a database's store file and calls the virtual AfterOptimize hook only when that
// succeeded. OptimizeDatabase checks the design right first, then commits and closes the database,
// and only then lets OptimizeFile rebuild the file through a store object of its own.
bool HDBOptimizer::OptimizeFile(const char* path, int)
{
    HSQLiteDatabase store;
    return store.Rebuild(path, nullptr);
}

bool HDBOptimizer::OptimizeDatabase(uint32_t did, int flag)
{
    RequireDesignRight(did);
    CommitAndCloseDatabase(did);
    HBasicString<> path;
    if (!OptimizeFile(GetDatabaseFilePath(path, did), flag))
        return false;
    AfterOptimize(did);
    return true;
}

void HDBOptimizer::AfterOptimize(uint32_t) {}

void HDBLibraryOptimizer::AfterOptimize(uint32_t did)
{
    TouchMTime(GetDatabaseInner(did, 0), "LastOptimize");
}
