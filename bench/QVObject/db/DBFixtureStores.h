// Stores of the database benchmarks, built by the db test fixture. Each
// benchmark file keeps its own; installing one makes its system, its
// logged-in owner, its database stores and its folder the ones the program
// sees, whichever benchmarks of other files ran in between.
#pragma once

#include "FixtureStores.h"
#include "db/DBTestSupport.h"

class DBFixtureStores : public FixtureStores<DBTest> {
public:
    bool Install()
    {
        // The fixture's system is no server: only the system is installed.
        MakeCurrent();
        As(owner);
        SetSystem(&system);
        return ready;
    }
};
