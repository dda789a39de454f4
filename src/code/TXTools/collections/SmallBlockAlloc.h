// The process-wide small-block pool: every string buffer, list and map node
// and object-model item comes from here. Sizes are rounded up to 16; rounded
// sizes up to 512 are served from one free list per size, refilled 20 blocks
// at a time from growing chunks that are kept until the process ends; larger
// blocks go to the heap. Built with QV_SYSTEM_ALLOCATOR=1, every block comes
// from malloc so that sanitizers see each one. Single-threaded, no lock.
#pragma once

#include <cstddef>

// A block of at least size bytes (null for 0). Throws HBadAllocException
// (no source position) when memory runs out.
void* SmallBlockAlloc(size_t size);
// Null is ignored.
void SmallBlockFree(void* block);
// Null allocates, size 0 frees and gives null; a block that already holds
// size bytes is returned as it is; otherwise the contents move to a new block.
void* SmallBlockRealloc(void* block, size_t size);
// The usable size of a block (its rounded size); 0 for null.
size_t SmallBlockSize(const void* block);
// size rounded up to a multiple of 16.
constexpr size_t RoundUpToBlock(size_t size) { return (size + 15) & ~static_cast<size_t>(15); }

// Bytes waiting in the free lists and the current chunk.
size_t GetSmallBlockFreeBytes();
// Bytes the pool has obtained in chunks.
size_t GetSmallBlockTotalBytes();
