// The small-block pool. Each block carries an 8-byte header {rounded size,
// marker}; while a block is free its first word links it into its size's
// free list. Chunks grow with the pool (twice the refill plus a sixteenth of
// what the pool holds) so that the heap is asked rarely, and are chained only
// so that they stay reachable; they are never given back. A free list that
// has taken in many blocks far from the block freed before each (a large map
// torn down in key order) is put back in address order before it hands out
// the next block, so that what is built next lies together instead of
// across the whole pool; blocks freed in the order they were handed out, the
// usual case, keep their cheap last-in-first-out reuse. A sort orders only
// the head of the list that pops have reached since the last sort, and at
// most a few thousand blocks of it: the blocks deeper in a long-lived list
// stay as they lie, since sorting the whole list, or the whole of a teardown
// of many thousands of blocks, paused the call that happened to pop next
// for as long as the list had grown.
#include "TXTools/collections/SmallBlockAlloc.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "TXTools/process/HException.h"

namespace {

constexpr uint32_t kMarker = 296381;
constexpr size_t kHeaderSize = 8;
[[maybe_unused]] constexpr size_t kLargestSmall = 512;  // unused when every block comes from malloc

struct BlockHeader {
    uint32_t size;
    uint32_t marker;
};
static_assert(sizeof(BlockHeader) == kHeaderSize);

BlockHeader* HeaderOf(const void* block)
{
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(block)) - kHeaderSize);
    assert(header->marker == kMarker);
    return header;
}

void* Stamp(void* raw, size_t size)
{
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = static_cast<uint32_t>(size);
    header->marker = kMarker;
    return static_cast<char*>(raw) + kHeaderSize;
}

#if QV_SYSTEM_ALLOCATOR

// Each block is a malloc block of exactly header + requested bytes, so that
// a sanitizer flags any access past what was asked for.
void* Allocate(size_t size)
{
    void* raw = std::malloc(kHeaderSize + size);
    if (raw == nullptr)
        throw HBadAllocException();
    return Stamp(raw, size);
}

void Release(BlockHeader* header) { std::free(header); }

size_t FreeBytes() { return 0; }
size_t TotalBytes() { return 0; }

#else

constexpr int kClassCount = static_cast<int>(kLargestSmall / 16);
constexpr int kRefillCount = 20;
constexpr size_t kMaxChunk = 10485760;
constexpr size_t kPage = 4096;
// A list is sorted once at least this many blocks, and at least half of it,
// were freed into it far from the block freed before: each sort is paid for
// by as many scattered frees as it orders.
constexpr uint32_t kSortAfterScatteredFrees = 64;
// The most blocks one sort orders: walking them, often from cold memory,
// costs well under a millisecond.
constexpr uint32_t kMostSorted = 4096;
constexpr uintptr_t kNearby = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct ChunkHeader {
    size_t size;
    ChunkHeader* next;
};

struct Pool {
    FreeBlock* freeLists[kClassCount] = {};
    uint32_t freeCounts[kClassCount] = {};
    uint32_t scatteredSinceSorted[kClassCount] = {};
    // Blocks at the end of the list that no pop has reached since its last sort.
    uint32_t untouchedSinceSorted[kClassCount] = {};
    uintptr_t lastFreed[kClassCount] = {};
    char* chunkStart = nullptr;
    char* chunkEnd = nullptr;
    ChunkHeader* chunks = nullptr;
    size_t freeBytes = 0;
    size_t totalBytes = 0;
};

// Constant-initialised: usable by the very first allocation of the process.
constinit Pool g_pool;

int ClassIndex(size_t rounded) { return static_cast<int>(rounded / 16) - 1; }

size_t BlockLength(int classIndex) { return static_cast<size_t>(classIndex + 1) * 16 + kHeaderSize; }

void LinkFree(int classIndex, char* block)
{
    auto* free = reinterpret_cast<FreeBlock*>(block);
    free->next = g_pool.freeLists[classIndex];
    g_pool.freeLists[classIndex] = free;
    ++g_pool.freeCounts[classIndex];
}

void PushFree(int classIndex, char* block)
{
    LinkFree(classIndex, block);
    const auto address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t last = g_pool.lastFreed[classIndex];
    if ((address > last ? address - last : last - address) > kNearby)
        ++g_pool.scatteredSinceSorted[classIndex];
    g_pool.lastFreed[classIndex] = address;
}

// Puts the head of the list that pops have reached since the last sort, at
// most kMostSorted blocks of it, in address order.
void SortFreeList(int classIndex)
{
    const uint32_t count =
        std::min(g_pool.freeCounts[classIndex] - g_pool.untouchedSinceSorted[classIndex], kMostSorted);
    g_pool.scatteredSinceSorted[classIndex] = 0;
    g_pool.untouchedSinceSorted[classIndex] = g_pool.freeCounts[classIndex];
    std::vector<FreeBlock*> blocks;
    try {
        blocks.reserve(count);
    } catch (const std::bad_alloc&) {
        return;  // the order only speeds things up
    }
    FreeBlock* rest = g_pool.freeLists[classIndex];
    for (; rest != nullptr && blocks.size() < count; rest = rest->next)
        blocks.push_back(rest);
    std::sort(blocks.begin(), blocks.end(), std::less<FreeBlock*>());
    FreeBlock* next = rest;
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        (*block)->next = next;
        next = *block;
    }
    g_pool.freeLists[classIndex] = next;
}

void PrefetchBlock(const char* block, size_t length)
{
    constexpr size_t kCacheLine = 64;
    for (size_t offset = 0; offset < length; offset += kCacheLine)
        __builtin_prefetch(block + offset, 1);
}

char* PopFree(int classIndex)
{
    const uint32_t scattered = g_pool.scatteredSinceSorted[classIndex];
    if (scattered >= kSortAfterScatteredFrees && scattered * 2 >= g_pool.freeCounts[classIndex])
        SortFreeList(classIndex);
    FreeBlock* head = g_pool.freeLists[classIndex];
    if (head != nullptr) {
        FreeBlock* next = head->next;
        g_pool.freeLists[classIndex] = next;
        const uint32_t left = --g_pool.freeCounts[classIndex];
        g_pool.untouchedSinceSorted[classIndex] = std::min(g_pool.untouchedSinceSorted[classIndex], left);
        // The next block of the class is likely cold: fetch all its cache
        // lines ahead of its use (an object's constructor writes them all).
        if (next != nullptr)
            PrefetchBlock(reinterpret_cast<const char*>(next), BlockLength(classIndex));
    }
    return reinterpret_cast<char*>(head);
}

// The rest of the current chunk, too short for the request, becomes one free
// block of the largest class that fits in it.
void ShelveChunkRemainder()
{
    const size_t remainder = static_cast<size_t>(g_pool.chunkEnd - g_pool.chunkStart);
    if (remainder >= 16 + kHeaderSize)
        PushFree(ClassIndex((remainder - kHeaderSize) / 16 * 16), g_pool.chunkStart);
    g_pool.chunkStart = g_pool.chunkEnd = nullptr;
}

// When much of the pool lies idle, a free block at least length long becomes
// the current chunk instead of new heap memory.
bool ReuseFreeBlockAsChunk(size_t length)
{
    if (g_pool.freeBytes <= g_pool.totalBytes / 2)
        return false;
    for (int index = ClassIndex(length - kHeaderSize); index < kClassCount; ++index) {
        if (char* block = PopFree(index)) {
            g_pool.chunkStart = block;
            g_pool.chunkEnd = block + BlockLength(index);
            return true;
        }
    }
    return false;
}

void ObtainChunk(size_t count, size_t length)
{
    size_t wanted = 2 * count * length + RoundUpToBlock(g_pool.totalBytes / 16);
    if (wanted > kMaxChunk)
        wanted = kMaxChunk;
    const size_t heapSize = (wanted + sizeof(ChunkHeader)) / kPage * kPage + kPage;
    auto* chunk = static_cast<ChunkHeader*>(std::malloc(heapSize));
    if (chunk == nullptr)
        throw HBadAllocException();
    chunk->size = heapSize;
    chunk->next = g_pool.chunks;
    g_pool.chunks = chunk;
    const size_t usable = heapSize - sizeof(ChunkHeader);
    g_pool.chunkStart = reinterpret_cast<char*>(chunk + 1);
    g_pool.chunkEnd = g_pool.chunkStart + usable;
    g_pool.freeBytes += usable;
    g_pool.totalBytes += usable;
}

// Takes up to count blocks of length bytes from the current chunk, renewing
// the chunk when it cannot hold one; returns the first and how many it took.
char* TakeFromChunk(size_t length, int& count)
{
    for (;;) {
        const size_t available = static_cast<size_t>(g_pool.chunkEnd - g_pool.chunkStart);
        if (available >= length) {
            if (available < count * length)
                count = static_cast<int>(available / length);
            char* first = g_pool.chunkStart;
            g_pool.chunkStart += count * length;
            return first;
        }
        ShelveChunkRemainder();
        if (!ReuseFreeBlockAsChunk(length))
            ObtainChunk(static_cast<size_t>(count), length);
    }
}

void* AllocateSmall(size_t rounded)
{
    const int index = ClassIndex(rounded);
    const size_t length = rounded + kHeaderSize;
    char* block = PopFree(index);
    if (block == nullptr) {
        int count = kRefillCount;
        block = TakeFromChunk(length, count);
        // Link the rest in address order: the lowest address is handed out next.
        for (int i = count - 1; i >= 1; --i)
            LinkFree(index, block + i * length);
    }
    g_pool.freeBytes -= length;
    return Stamp(block, rounded);
}

void* Allocate(size_t size)
{
    const size_t rounded = RoundUpToBlock(size);
    if (rounded <= kLargestSmall)
        return AllocateSmall(rounded);
    void* raw = std::malloc(kHeaderSize + rounded);
    if (raw == nullptr)
        throw HBadAllocException();
    return Stamp(raw, rounded);
}

void Release(BlockHeader* header)
{
    const size_t size = header->size;
    if (size > kLargestSmall) {
        std::free(header);
        return;
    }
    PushFree(ClassIndex(size), reinterpret_cast<char*>(header));
    g_pool.freeBytes += size + kHeaderSize;
}

size_t FreeBytes() { return g_pool.freeBytes; }
size_t TotalBytes() { return g_pool.totalBytes; }

#endif

}  // namespace

void* SmallBlockAlloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return Allocate(size);
}

void SmallBlockFree(void* block)
{
    if (block != nullptr)
        Release(HeaderOf(block));
}

void* SmallBlockRealloc(void* block, size_t size)
{
    if (block == nullptr)
        return SmallBlockAlloc(size);
    if (size == 0) {
        SmallBlockFree(block);
        return nullptr;
    }
    const size_t oldSize = SmallBlockSize(block);
    if (oldSize >= size)
        return block;
    void* moved = Allocate(size);
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    SmallBlockFree(block);
    return moved;
}

size_t SmallBlockSize(const void* block) { return block == nullptr ? 0 : HeaderOf(block)->size; }

size_t GetSmallBlockFreeBytes() { return FreeBytes(); }

size_t GetSmallBlockTotalBytes() { return TotalBytes(); }
