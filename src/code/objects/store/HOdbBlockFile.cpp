// The block heap of block-format store files (see HOdbBlockFile.h). Every
// position read from the file is checked against the file's end before it is
// followed, so a damaged file ends in an HDatabaseException, never in a read
// or write outside the heap or an endless walk of the free list.
#include "objects/store/HOdbBlockFile.h"

#include <algorithm>

#include "TXTools/process/HException.h"
#include "objects/store/LittleEndian32.h"

namespace {

// Data positions are signed 32-bit storage words: the heap stays below 2 GiB.
constexpr int64_t kMaxFileEnd = 0x7FFFFFFF;

[[noreturn]] void ThrowDamaged()
{
    HTHROW(HDatabaseException, HFileException::invalidFile);
}

} // namespace

bool HOdbBlockFile::Open(const char* path, uint32_t flags, HFileException* error)
{
    if (!m_file.Open(path, flags, error))
        return false;
    m_flags = flags;
    m_end = m_file.GetLength();
    m_headerChanged = false;
    m_recorder = nullptr;
    // An empty file has no header yet. With both positions at kNoBlock, the first Allocate finds
    // no free list and goes to Grow, which places the first block right behind the header.
    if (m_end == 0) {
        std::fill(m_status, m_status + 4, 0);
        m_treePosition = kNoBlock;
        m_freeHead = kNoBlock;
        return true;
    }
    uint32_t words[3];
    unsigned char status[4] = {};
    m_file.Read(status, 4);
    std::copy(status, status + 4, m_status);
    ReadWords(4, words, 3);
    m_treePosition = words[0];
    m_freeHead = words[1];
    return true;
}

void HOdbBlockFile::Close()
{
    m_recorder = nullptr;
    m_file.Close();
}

int64_t HOdbBlockFile::Seek(int64_t position, int from)
{
    int64_t target = position;
    if (from == HFile::current)
        target = m_file.GetPosition() + position;
    else if (from == HFile::end)
        target = position <= 0 ? m_end + position : -1;
    // The bound is m_end, the end this class keeps itself, so Grow has to raise it before it can
    // write into new space. A positive offset from the end became -1 above and fails here too.
    if (target < 0 || target > m_end)
        HTHROW(HDatabaseException, HFileException::badSeek);
    return m_file.Seek(target, HFile::begin);
}

void HOdbBlockFile::ReadExact(void* out, int32_t n)
{
    auto* bytes = static_cast<char*>(out);
    // A read may deliver fewer bytes than asked without being at the end, so it is repeated until
    // n bytes are in or nothing more comes.
    for (int32_t done = 0; done < n;) {
        const int32_t got = m_file.Read(bytes + done, n - done);
        if (got <= 0)
            HTHROW(HDatabaseException, HFileException::endOfFile);
        done += got;
    }
}

void HOdbBlockFile::ReadAt(int64_t position, void* out, int32_t n)
{
    auto* bytes = static_cast<char*>(out);
    Seek(position, HFile::begin);
    int32_t done = 0;
    for (int32_t got = 0; done < n && (got = m_file.Read(bytes + done, n - done)) > 0;)
        done += got;
    std::fill(bytes + done, bytes + n, 0);
}

void HOdbBlockFile::ReadWords(int64_t position, uint32_t* words, int count)
{
    unsigned char raw[32];
    ReadAt(position, raw, 4 * count);
    for (int i = 0; i < count; ++i)
        words[i] = LoadLE32(raw + 4 * i);
}

void HOdbBlockFile::WriteWords(int64_t position, const uint32_t* words, int count)
{
    unsigned char raw[32];
    for (int i = 0; i < count; ++i)
        StoreLE32(raw + 4 * i, words[i]);
    WriteAt(position, raw, 4 * count);
}

void HOdbBlockFile::WriteAt(int64_t position, const void* data, int32_t n)
{
    Seek(position, HFile::begin);
    m_file.Write(data, n);
    // Recorded only after the write has returned, so a write that throws leaves no region behind.
    Record(position, n);
}

void HOdbBlockFile::Record(int64_t position, int64_t length)
{
    if (!m_recorder)
        return;
    // The two words must stay adjacent, as the array holds nothing but flat pairs. Regions that
    // overlap or repeat are not merged.
    m_recorder->Add(static_cast<uint32_t>(position));
    m_recorder->Add(static_cast<uint32_t>(length));
}

HOdbBlockFile::BlockHead HOdbBlockFile::ReadHead(int64_t position)
{
    uint32_t words[3];
    ReadWords(position, words, 3);
    return {words[0], words[1], words[2]};
}

bool HOdbBlockFile::IsFreeBlock(int64_t position, const BlockHead& head)
{
    // A link is never 0 in a free block, because the ends of the list hold kNoBlock. That leaves 0
    // to mean used.
    if (head.prev == 0 || head.next == 0)
        return false;
    // For a block at 16 with 100 data bytes the trailer lies at 16 + 12 + 100 = 128, and the block
    // ends at 132.
    const int64_t trailer = position + kDataOffset + head.size;
    if (trailer + 4 > m_end)
        return false;
    uint32_t own = 0;
    ReadWords(trailer, &own, 1);
    return own == position;
}

void HOdbBlockFile::WriteHead(int64_t position, const BlockHead& head)
{
    const uint32_t words[3] = {head.size, head.prev, head.next};
    WriteWords(position, words, 3);
}

void HOdbBlockFile::WriteTrailer(int64_t position, uint32_t size)
{
    const uint32_t own = static_cast<uint32_t>(position);
    WriteWords(position + kDataOffset + size, &own, 1);
}

void HOdbBlockFile::SetNextOf(uint32_t block, uint32_t next)
{
    // A block without predecessor is the first in the list, so its "next of the previous" is the
    // list head in memory rather than a word in the file.
    if (block == kNoBlock)
        SetFreeHead(next);
    else
        WriteWords(static_cast<int64_t>(block) + 8, &next, 1);
}

void HOdbBlockFile::SetPrevOf(uint32_t block, uint32_t prev)
{
    if (block != kNoBlock)
        WriteWords(static_cast<int64_t>(block) + 4, &prev, 1);
}

// Works from the links the caller read earlier, so the block's own header may already have been
// overwritten. With now at kNoBlock the two neighbours are joined and the block drops out of the
// list.
void HOdbBlockFile::Relink(const BlockHead& head, uint32_t now)
{
    SetNextOf(head.prev, now == kNoBlock ? head.next : now);
    SetPrevOf(head.next, now == kNoBlock ? head.prev : now);
}

void HOdbBlockFile::PushFree(int64_t position, uint32_t size)
{
    const uint32_t block = static_cast<uint32_t>(position);
    WriteHead(position, {size, kNoBlock, m_freeHead});
    WriteTrailer(position, size);
    // The old head has to get its back link before SetFreeHead replaces m_freeHead, or the new
    // block would be linked to itself.
    SetPrevOf(m_freeHead, block);
    SetFreeHead(block);
}

void HOdbBlockFile::SetFreeHead(uint32_t head)
{
    // The new head stays in memory until WriteHeader; the flag makes that call write it.
    if (head != m_freeHead)
        m_headerChanged = true;
    m_freeHead = head;
}

void HOdbBlockFile::SetTreePosition(uint32_t position)
{
    m_treePosition = position;
    m_headerChanged = true;
}

int32_t HOdbBlockFile::Allocate(int32_t n)
{
    if (!IsWritable() || n <= 0 || n > kMaxDataSize)
        return -1;
    // Each step of a sound list visits another block of at least 16 bytes.
    int64_t steps = m_end / kBlockOverhead;
    for (uint32_t block = m_freeHead; block != kNoBlock; --steps) {
        const int64_t position = block;
        // Checked before the block is read. The step count also ends a list that loops back on
        // itself, where each single position would look valid.
        if (steps <= 0 || position < kHeaderSize || position + kBlockOverhead > m_end)
            ThrowDamaged();
        const BlockHead head = ReadHead(position);
        // The room left cannot be negative after the check above, and the subtraction is done in
        // 64 bits, so even a size word of 0xFFFFFFFF compares correctly.
        if (head.prev == 0 || head.next == 0 || head.size > m_end - position - kBlockOverhead)
            ThrowDamaged();
        if (head.size >= static_cast<uint32_t>(n))
            return TakeFree(position, head, n);
        block = head.next;
    }
    return Grow(n);
}

int32_t HOdbBlockFile::TakeFree(int64_t position, const BlockHead& head, int32_t n)
{
    // Allocate made sure that head.size is at least n, so the unsigned difference cannot wrap.
    // From a free block of 100 bytes, n = 80 would leave 20 and takes the whole block; n = 64
    // leaves 36 and splits it, with the rest 80 bytes further on holding 100 - 64 - 16 = 20 data
    // bytes.
    if (head.size - n < static_cast<uint32_t>(m_minRemainder)) {
        WriteHead(position, {head.size, 0, 0});
        // Position and size are unchanged, so the trailer already in the file still fits.
        Relink(head, kNoBlock);
    } else {
        const int64_t rest = position + n + kBlockOverhead;
        const uint32_t restSize = head.size - n - kBlockOverhead;
        WriteHead(position, {static_cast<uint32_t>(n), 0, 0});
        WriteTrailer(position, n);
        WriteHead(rest, {restSize, head.prev, head.next});
        WriteTrailer(rest, restSize);
        // The rest takes over the old block's place in the list, so the order of the list and
        // usually its length stay the same.
        Relink(head, static_cast<uint32_t>(rest));
    }
    return static_cast<int32_t>(position + kDataOffset);
}

int32_t HOdbBlockFile::Grow(int32_t n)
{
    const int64_t start = m_end < kHeaderSize ? kHeaderSize : m_end;
    int64_t end = start + n + kBlockOverhead;
    // With a unit of 4096, an empty file and n = 64, the end goes from 16 + 64 + 16 = 96 up to
    // 4096. The used block then fills 16 to 96, and a free block at 96 gets 4096 - 96 - 16 = 3984
    // data bytes.
    if (m_growthUnit > 0)
        end = (end + m_growthUnit - 1) / m_growthUnit * m_growthUnit;
    // Tested before the file is touched, so a refused request leaves its length and m_end as they
    // were.
    if (end > kMaxFileEnd)
        return -1;
    m_file.SetLength(end);
    m_end = end;
    // The whole new stretch counts as changed, including the bytes inside the new blocks that
    // nothing has written yet.
    Record(start, end - start);
    const int64_t size = end - start - kBlockOverhead;
    if (size - n >= m_minRemainder) {
        WriteHead(start, {static_cast<uint32_t>(n), 0, 0});
        WriteTrailer(start, n);
        const int64_t rest = start + n + kBlockOverhead;
        PushFree(rest, static_cast<uint32_t>(size - n - kBlockOverhead));
    } else {
        WriteHead(start, {static_cast<uint32_t>(size), 0, 0});
        WriteTrailer(start, static_cast<uint32_t>(size));
    }
    const int32_t data = static_cast<int32_t>(start + kDataOffset);
    // The first block ever allocated becomes the home of the id tree. Whoever starts a new store
    // must therefore allocate the tree's block before anything else.
    if (m_treePosition == 0 || m_treePosition == kNoBlock)
        SetTreePosition(static_cast<uint32_t>(data));
    return data;
}

void HOdbBlockFile::FreeBlock(int32_t dataPosition)
{
    const int64_t position = static_cast<int64_t>(dataPosition) - kDataOffset;
    // Position -1, 0 and anything up to 12 end here, as does a block that could not fit before the
    // end of the file.
    if (!IsWritable() || position <= 0 || position + kBlockOverhead > m_end)
        return;
    BlockHead head = ReadHead(position);
    const int64_t after = position + head.size + kBlockOverhead;
    if (head.prev != 0 || head.next != 0 || after > m_end)
        return;
    uint32_t own = 0;
    // The trailer must name this very block. That catches a position that points into the middle
    // of some data.
    ReadWords(after - 4, &own, 1);
    if (own != position)
        return;

    BlockHead next{};
    bool nextFree = false;
    if (after + kBlockOverhead <= m_end) {
        next = ReadHead(after);
        // Both neighbours are examined before the first write, so giving up on a half-linked one
        // leaves the file exactly as it was.
        if ((next.prev == 0) != (next.next == 0))
            return;
        nextFree = IsFreeBlock(after, next);
    }
    BlockHead prev{};
    int64_t before = 0;
    bool prevFree = false;
    // The first block, at 16, has no predecessor; the word before it belongs to the file header
    // and is no trailer.
    if (position >= kHeaderSize + kBlockOverhead) {
        uint32_t start = 0;
        ReadWords(position - 4, &start, 1);
        before = start;
        if (before >= kHeaderSize && before < position) {
            prev = ReadHead(before);
            // The word before this block is only a claim. It counts when the block it names ends
            // exactly here.
            if (before + prev.size + kBlockOverhead == position) {
                if ((prev.prev == 0) != (prev.next == 0))
                    return;
                prevFree = IsFreeBlock(before, prev);
            }
        }
    }

    // The following block leaves the list and the preceding one keeps its place and grows over all
    // three: sizes 100, 50 and 20 become 100 + 50 + 20 + 32 = 202. Only the size word is written,
    // because Relink may just have changed the links of the preceding block in the file, and the
    // copy in prev would undo that.
    if (prevFree && nextFree) {
        Relink(next, kNoBlock);
        const uint32_t size = prev.size + head.size + next.size + 2 * kBlockOverhead;
        WriteWords(before, &size, 1);
        WriteTrailer(before, size);
    } else if (nextFree) {
        // The merged block starts earlier than the free one it absorbs, so it inherits that
        // block's links and both list neighbours are pointed at the new start.
        const uint32_t size = head.size + next.size + kBlockOverhead;
        WriteHead(position, {size, next.prev, next.next});
        WriteTrailer(position, size);
        Relink(next, static_cast<uint32_t>(position));
    } else if (prevFree) {
        const uint32_t size = prev.size + head.size + kBlockOverhead;
        WriteWords(before, &size, 1);
        WriteTrailer(before, size);
    } else {
        PushFree(position, head.size);
    }
}

void HOdbBlockFile::WriteHeader()
{
    m_file.Seek(0, HFile::begin);
    // Written past WriteAt on purpose of the recorder: the status bytes never become a region,
    // while the three words below do.
    m_file.Write(m_status, 4);
    if (!m_headerChanged)
        return;
    const uint32_t words[3] = {m_treePosition, m_freeHead, 0};
    WriteWords(4, words, 3);
    m_file.Flush();
    // Cleared last, so that after a write or flush that throws the next call writes the words
    // again.
    m_headerChanged = false;
}

void HOdbBlockFile::WriteStatus()
{
    m_file.Seek(0, HFile::begin);
    m_file.Write(m_status, 4);
    m_file.Flush();
}
