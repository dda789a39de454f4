// The optimiser of database store files: an integrity check and a VACUUM
// on a connection of its own, after the database's store in this process
// is committed and closed (a store held open for writing locks the file).
// Only a compaction that succeeded counts: HDBLibraryOptimizer then records
// "LastOptimize" on the database's inner object; HDBTemplateOptimizer
// records nothing.
#pragma once

#include <cstdint>

class HDBOptimizer {
public:
    virtual ~HDBOptimizer() = default;

    // Checks and compacts the store file; false, the file unchanged, when
    // the check or the compaction failed (a busy file is retried first).
    virtual bool OptimizeFile(const char* path, int flag);
    // The database's store file; AfterOptimize only after a success. Needs
    // the database's design right (DBDesignRight.h).
    virtual bool OptimizeDatabase(uint32_t did, int flag);
    virtual void AfterOptimize(uint32_t did);
};

class HDBLibraryOptimizer : public HDBOptimizer {
public:
    // "LastOptimize" of the inner object := the request time.
    void AfterOptimize(uint32_t did) override;
};

class HDBTemplateOptimizer : public HDBOptimizer {
public:
    void AfterOptimize(uint32_t) override {}
};
