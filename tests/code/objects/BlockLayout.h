// Test helper: an independent reading of a block-format store file's bytes
// (header, every block from start to end, the free list) that names the first
// structural fault it finds, so tests can check a whole file after each step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BlockInfo {
    uint32_t position = 0;  // the block's first byte
    uint32_t size = 0;      // data bytes
    bool free = false;
    uint32_t prev = 0;
    uint32_t next = 0;
    uint32_t Data() const { return position + 12; }
};

struct BlockLayout {
    uint8_t status[4] = {};
    uint32_t treePosition = 0;
    uint32_t freeHead = 0;
    std::vector<BlockInfo> blocks;
    std::vector<uint32_t> freeList;  // block positions in list order
    std::string problem;             // empty when the file is sound

    // The block whose data starts at a data position; null when none does.
    const BlockInfo* AtData(uint32_t dataPosition) const;
    // The block that holds a file position; null past the last block.
    const BlockInfo* Containing(uint32_t position) const;
    int FreeCount() const;
};

uint32_t WordAt(const std::string& bytes, size_t offset);
void PutWordAt(std::string& bytes, size_t offset, uint32_t value);
BlockLayout ReadBlockLayout(const std::string& bytes);
