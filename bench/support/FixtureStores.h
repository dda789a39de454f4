// Benchmarks over stores built by a test fixture: the fixture's SetUp and
// the benchmark's own filling run once per process, a GoogleTest check
// that fails on the way leaves the stores not ready; and the pages both
// sides of a comparison answer, as their ids folded in order.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"

template <class Fixture>
class FixtureStores : public Fixture {
public:
    void TestBody() override {}

    // The fixture's system object becomes the system and the server again:
    // the benchmarks of other files install their own.
    bool Install()
    {
        SetSystem(&this->system);
        SetServer(&this->system);
        return ready;
    }

    bool ready = false;

protected:
    template <class Fill>
    void Prepare(Fill fill)
    {
        this->SetUp();
        if (!this->HasFailure())
            fill();
        ready = !this->HasFailure();
    }
};

// The page's ids in order, folded so that another order differs.
inline int64_t FoldIds(const std::vector<int64_t>& ids)
{
    int64_t folded = static_cast<int64_t>(ids.size());
    for (int64_t id : ids)
        folded = folded * 31 + id;
    return folded;
}

// The statement's first column read to the end (the others are fetched as
// a page would show them, as texts or, asStored, as the values they are),
// reversed when it reads a page backwards.
inline int64_t QueryIds(sqlite3_stmt* statement, bool backwards, bool asStored = false)
{
    std::vector<int64_t> ids;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 1; column < sqlite3_column_count(statement); ++column) {
            if (asStored)
                benchmark::DoNotOptimize(sqlite3_column_value(statement, column));
            else
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        }
        ids.push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_reset(statement);
    if (backwards)
        std::reverse(ids.begin(), ids.end());
    return FoldIds(ids);
}
