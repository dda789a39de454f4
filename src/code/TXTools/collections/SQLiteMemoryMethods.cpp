// Thin adapters from SQLite's C allocator interface to the pool. The pool
// throws HBadAllocException when memory runs out; an exception must not
// unwind through SQLite's C frames, so it becomes the null SQLite expects.
#include "TXTools/collections/SQLiteMemoryMethods.h"

#include <sqlite3.h>

#include "TXTools/process/HException.h"
#include "TXTools/collections/SmallBlockAlloc.h"

namespace {

void* Allocate(int size)
{
    try {
        return SmallBlockAlloc(static_cast<size_t>(size));
    } catch (const HBadAllocException&) {
        return nullptr;
    }
}

void Free(void* block)
{
    SmallBlockFree(block);
}

void* Reallocate(void* block, int size)
{
    try {
        return SmallBlockRealloc(block, static_cast<size_t>(size));
    } catch (const HBadAllocException&) {
        return nullptr;
    }
}

int Size(void* block)
{
    return static_cast<int>(SmallBlockSize(block));
}

int Roundup(int size)
{
    return static_cast<int>(RoundUpToBlock(static_cast<size_t>(size)));
}

int Init(void*)
{
    return SQLITE_OK;
}

void Shutdown(void*) {}

const sqlite3_mem_methods kMethods = {Allocate, Free, Reallocate, Size, Roundup, Init, Shutdown, nullptr};

}  // namespace

const sqlite3_mem_methods* GetSQLiteMemoryMethods()
{
    return &kMethods;
}
