// Memory for the nodes and bucket tables of the lists and hash maps, taken
// from the small-block pool and re-thrown with this file's position on failure.
#include "TXTools/collections/NodeBlock.h"

#include "TXTools/process/HException.h"
#include "TXTools/collections/SmallBlockAlloc.h"

void* AllocNodeBlock(size_t size)
{
    void* block = nullptr;
    try {
        block = SmallBlockAlloc(size);
    } catch (const HBadAllocException&) {
    }
    if (!block)
        HTHROW(HBadAllocException);
    return block;
}

void FreeNodeBlock(void* block)
{
    SmallBlockFree(block);
}
