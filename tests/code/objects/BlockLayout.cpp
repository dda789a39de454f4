// Test helper: the file walk of BlockLayout.h.
#include "BlockLayout.h"

#include <set>

namespace {

// Ends the free list in both directions: the first block's previous link and the last block's next
// link hold it. Zero cannot do this, because zero links mark a block in use.
constexpr uint32_t kNone = 0xFFFFFFFF;

std::string Walk(const std::string& bytes, BlockLayout& layout)
{
    const size_t end = bytes.size();
    // Blocks follow the 16-byte file header without gaps. Each has 12 bytes of size and links,
    // then its data, then a word repeating its own position: size 20 at 16 puts that word at 48
    // and the next block at 52.
    for (size_t p = 16; p < end;) {
        if (p + 16 > end)
            return "block header past the end at " + std::to_string(p);
        BlockInfo block;
        block.position = static_cast<uint32_t>(p);
        block.size = WordAt(bytes, p);
        block.prev = WordAt(bytes, p + 4);
        block.next = WordAt(bytes, p + 8);
        const size_t after = p + 16 + static_cast<size_t>(block.size);
        if (after > end)
            return "block past the end at " + std::to_string(p);
        if (WordAt(bytes, after - 4) != p)
            return "wrong trailing position at " + std::to_string(p);
        if ((block.prev == 0) != (block.next == 0))
            return "half-linked block at " + std::to_string(p);
        block.free = block.prev != 0;
        layout.blocks.push_back(block);
        p = after;
    }
    return {};
}

std::string FollowFreeList(BlockLayout& layout)
{
    std::set<uint32_t> freeBlocks;
    for (const BlockInfo& block : layout.blocks) {
        if (block.free)
            freeBlocks.insert(block.position);
    }
    uint32_t expectedPrev = kNone;
    for (uint32_t p = layout.freeHead; p != kNone;) {
        // Erasing tests membership and marks the block as visited, so a list that loops back fails
        // here instead of running forever.
        if (!freeBlocks.erase(p))
            return "free list names a block that is not free: " + std::to_string(p);
        // Never null, since every position in the set came from layout.blocks.
        const BlockInfo* block = layout.AtData(p + 12);
        if (block->prev != expectedPrev)
            return "wrong previous link at " + std::to_string(p);
        layout.freeList.push_back(p);
        expectedPrev = p;
        p = block->next;
    }
    // What is left was marked free by its links but never reached from the head.
    if (!freeBlocks.empty())
        return "free block missing from the list: " + std::to_string(*freeBlocks.begin());
    return {};
}

} // namespace

uint32_t WordAt(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    // Least significant byte first: 34 12 00 00 gives 0x1234. The unsigned cast stops bytes from
    // 0x80 up being sign-extended, and at() throws past the end.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

void PutWordAt(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
}

const BlockInfo* BlockLayout::AtData(uint32_t dataPosition) const
{
    for (const BlockInfo& block : blocks) {
        if (block.Data() == dataPosition)
            return &block;
    }
    return nullptr;
}

const BlockInfo* BlockLayout::Containing(uint32_t position) const
{
    for (const BlockInfo& block : blocks) {
        if (position >= block.position && position < block.position + 16 + block.size)
            return &block;
    }
    return nullptr;
}

int BlockLayout::FreeCount() const
{
    int count = 0;
    for (const BlockInfo& block : blocks)
        count += block.free ? 1 : 0;
    return count;
}

BlockLayout ReadBlockLayout(const std::string& bytes)
{
    BlockLayout layout;
    if (bytes.size() < 16) {
        layout.problem = "no header";
        return layout;
    }
    for (int i = 0; i < 4; ++i)
        layout.status[i] = static_cast<uint8_t>(bytes[i]);
    layout.treePosition = WordAt(bytes, 4);
    layout.freeHead = WordAt(bytes, 8);
    layout.problem = Walk(bytes, layout);
    // The list check relies on a complete set of blocks, so it runs only after a walk without
    // faults.
    if (layout.problem.empty())
        layout.problem = FollowFreeList(layout);
    return layout;
}
