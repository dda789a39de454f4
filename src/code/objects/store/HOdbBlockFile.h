// HOdbBlockFile: the heap of variable-size blocks inside a block-format store
// file. A 16-byte header (status bytes, id-tree position, free-list head) is
// followed by blocks of [size, prev, next, data..., own position]; a block is
// used exactly when both link words are 0, and the trailing position lets a
// block find the start of the one before it, so freeing merges neighbours.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/files/HFile.h"

class HFileException;

class HOdbBlockFile {
public:
    // Link value of the free list's ends and of a missing id-tree position.
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;
    static constexpr int32_t kHeaderSize = 16;
    // Size word and two links before the data, own position after it.
    static constexpr int32_t kBlockOverhead = 16;
    static constexpr int32_t kDataOffset = 12;
    static constexpr int32_t kMaxDataSize = 0x7FFFFFEF;
    // A free block is split only when at least this much would remain.
    static constexpr int32_t kMinRemainder = 32;
    // Status byte 2: a mirrored commit is writing (the file is inconsistent);
    // byte 3: the mirror is being brought up to date.
    static constexpr int kWritingByte = 2;
    static constexpr int kMirroringByte = 3;

    // growthUnit 0 grows the file by exactly each new block.
    explicit HOdbBlockFile(int32_t growthUnit) : m_growthUnit(growthUnit) {}
    HOdbBlockFile(const HOdbBlockFile&) = delete;
    HOdbBlockFile& operator=(const HOdbBlockFile&) = delete;

    // Opens the file with the HFile flags and reads its header (a short
    // header reads as 0; an empty file is taken as it is). False with the
    // file's cause in error when it cannot be opened.
    bool Open(const char* path, uint32_t flags, HFileException* error);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsWritable() const { return IsOpen() && (m_flags & HFile::OpenWrite) != 0; }

    // Moves within the file; a target outside 0..end throws
    // HDatabaseException cause 9 (bad seek): a position read from a damaged
    // file never reaches past it.
    int64_t Seek(int64_t position, int from);
    // A used block of at least n data bytes, first fit from the free list,
    // else at the end of a grown file; its data position, or -1 when the
    // file is not writable, n is out of range, or the file would pass the
    // 2 GiB that 32-bit positions and signed storage words can address.
    // Throws HDatabaseException cause 6 for a damaged free list.
    int32_t Allocate(int32_t n);
    // Frees the block at a data position and merges it with free neighbours;
    // anything that does not look like a used block is left alone.
    void FreeBlock(int32_t dataPosition);

    // The status bytes, then (when they changed) the id-tree position and the
    // free-list head, synced to disk.
    void WriteHeader();
    // The status bytes alone, synced to disk; never recorded as a region.
    void WriteStatus();
    // While set, every write lands in regions as a (position, length) pair.
    void SetRecorder(HDWordArray* regions) { m_recorder = regions; }
    void Record(int64_t position, int64_t length);

    // Reads exactly n bytes at the current position; fewer throws
    // HDatabaseException cause 14 (end of file).
    void ReadExact(void* out, int32_t n);
    // Bytes at a position; what a short read misses is left 0.
    void ReadAt(int64_t position, void* out, int32_t n);
    // Little-endian words (at most 8) at a position; a short read leaves them 0.
    void ReadWords(int64_t position, uint32_t* words, int count);
    // Writes little-endian words (at most 8) at a position and records the region.
    void WriteWords(int64_t position, const uint32_t* words, int count);
    // Writes bytes at a position and records the region.
    void WriteAt(int64_t position, const void* data, int32_t n);

    uint8_t GetStatus(int index) const { return m_status[index]; }
    void SetStatus(int index, uint8_t value) { m_status[index] = value; }
    uint32_t GetTreePosition() const { return m_treePosition; }
    uint32_t GetFreeHead() const { return m_freeHead; }
    int64_t GetEnd() const { return m_end; }
    HFile& GetFile() { return m_file; }
    const HBasicString<>& GetFilePath() const { return m_file.GetFilePath(); }

private:
    struct BlockHead {
        uint32_t size;
        uint32_t prev;
        uint32_t next;
    };

    BlockHead ReadHead(int64_t position);
    // A free block: both links set, its own position after its data, inside
    // the file. A block with exactly one link set is neither used nor free.
    bool IsFreeBlock(int64_t position, const BlockHead& head);
    void WriteHead(int64_t position, const BlockHead& head);
    void WriteTrailer(int64_t position, uint32_t size);
    void SetNextOf(uint32_t block, uint32_t next);
    void SetPrevOf(uint32_t block, uint32_t prev);
    // Replaces block `was` by `now` in the links of its neighbours.
    void Relink(const BlockHead& head, uint32_t now);
    void PushFree(int64_t position, uint32_t size);
    int32_t TakeFree(int64_t position, const BlockHead& head, int32_t n);
    int32_t Grow(int32_t n);
    void SetFreeHead(uint32_t head);
    void SetTreePosition(uint32_t position);

    HFile m_file;
    int32_t m_minRemainder = kMinRemainder;
    HDWordArray* m_recorder = nullptr;
    uint8_t m_status[4] = {};
    uint32_t m_flags = 0;
    uint32_t m_treePosition = kNoBlock;
    uint32_t m_freeHead = kNoBlock;
    int64_t m_end = 0;
    int32_t m_growthUnit;
    bool m_headerChanged = false;
};
