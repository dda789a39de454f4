// Compacting block-format stores (see HOdbDatabase.h): every record block is
// copied in id order into a new file, which then has no free blocks between
// records and one compact id tree. The copy replaces the store by rename, so
// the store is whole at every moment; an old mirror is removed before the
// store is replaced, so it is never paired with a file it does not match.
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HOdbDatabase.h"

namespace {

HBasicString<> WithSuffix(const char* path, const char* suffix)
{
    HBasicString<> out(path);
    out += suffix;
    return out;
}

} // namespace

// Walks the ids upward and copies each record block byte for byte, entering its new position in
// the target's own id tree. Ids that onlyLoadable drops are skipped before ReserveId, so the new
// tree does not hold them. Returning false through discard deletes the partial file; an exception
// thrown in the loop leaves it behind.
bool HOdbDatabase::CopyLiveRecords(const char* newPath, bool onlyLoadable)
{
    if (!IsOpen() || Exists(newPath))
        return false;
    HOdbBlockFile target(kLargeGrowth);
    CIDTree targetTree(target, kNodeSize);
    if (!target.Open(newPath, kCopyFlags, nullptr))
        return false;
    auto discard = [&] {
        target.Close();
        DeleteFile(newPath);
        return false;
    };
    try {
        if (target.Allocate(CIDTree::kHeaderSize) < 0)
            return discard();
    } catch (const HException&) {
        return discard();
    }
    HDatabaseBuffer block;
    const uint32_t last = m_tree.GetLastID();
    for (uint32_t id = m_tree.NextID(0); id != 0 && id <= last; id = m_tree.NextID(id)) {
        const int32_t position = m_tree.Lookup(id, nullptr);
        if (onlyLoadable && !LoadObject(id, nullptr, nullptr))
            continue;
        if (!targetTree.ReserveId(id))
            return discard();
        if (position <= 0)
            HTHROW(HDatabaseException, HFileException::genericException);
        uint32_t storedID = 0;
        // WriteRecord stores the padded block size as the length, so head, data and padding move
        // as one block.
        const int32_t length = static_cast<int32_t>(ReadRecordHead(position, storedID));
        const int32_t copied = target.Allocate(length);
        if (copied < 0)
            HTHROW(HDatabaseException, HFileException::genericException);
        if (!targetTree.SetPosition(id, copied))
            return discard();
        m_blockFile.Seek(position, HFile::begin);
        if (block.ReadFrom(m_blockFile.GetFile(), length) != length)
            HTHROW(HDatabaseException, HFileException::endOfFile);
        target.WriteAt(copied, block.GetBuffer(), length);
    }
    if (targetTree.IsModified())
        targetTree.SaveTree(target.GetTreePosition());
    target.WriteHeader();
    target.Close();
    return true;
}

// Answers true for an id that already has a record; otherwise the id must lie above the last one.
// With last id 10, id 15 can be reserved, while 7 is accepted only if it has a record.
bool HOdbDatabase::ReserveRecordId(uint32_t id)
{
    if (!IsOpen() || id == 0)
        return false;
    if (m_tree.Lookup(id, nullptr) > 0)
        return true;
    return id > m_tree.GetLastID() && m_tree.ReserveId(id);
}

// Gives the id a new block and returns its position; the bytes are left to the caller. A negative
// lookup means the tree does not know the id, 0 that it has no record so far.
int32_t HOdbDatabase::PlaceRecord(uint32_t id, int32_t length)
{
    if (!IsOpen())
        return -1;
    const int32_t old = m_tree.Lookup(id, nullptr);
    if (old < 0)
        return -1;
    const int32_t position = m_blockFile.Allocate(length);
    if (position < 0 || !m_tree.SetPosition(id, position))
        return -1;
    // The old block is queued, not freed, so that it stays intact until WriteChanges has saved the
    // tree that points at the new one.
    if (old > 0)
        m_removed.Add(static_cast<uint32_t>(old));
    NoteChange();
    return position;
}

bool HOdbDatabase::Rebuild(const char* path, HDatabaseException* error)
{
    if (!Exists(path) || !Open(path, kReadOnly, error))
        return false;
    const HBasicString<> copy = WithSuffix(path, ".dup");
    // CopyLiveRecords refuses an existing target, so a copy left by an interrupted run goes first.
    if (Exists(copy.GetText()))
        DeleteFile(copy.GetText());
    bool copied = false;
    try {
        copied = CopyLiveRecords(copy.GetText(), false);
    } catch (...) {
        Close(nullptr);
        throw;
    }
    Close(nullptr);
    if (!copied)
        return false;
    const HBasicString<> mirror = WithSuffix(path, ".mrr");
    const HBasicString<> mirrorCopy = WithSuffix(mirror.GetText(), ".dup");
    const bool hadMirror = Exists(mirror.GetText());
    if (hadMirror) {
        // The new mirror is prepared while the old one still exists: if this fails, store and
        // mirror are both as before.
        if (!CopyFile(copy.GetText(), mirrorCopy.GetText(), false)) {
            DeleteFile(copy.GetText());
            return false;
        }
        if (!DeleteFile(mirror.GetText()))
            return false;
    }
    if (!MoveFile(copy.GetText(), path, false)) {
        DeleteFile(copy.GetText());
        DeleteFile(mirrorCopy.GetText());
        return false;
    }
    // The store is already compacted here, so failing to rename the mirror still counts as
    // success; later commits go on without one, as UpdateMirror accepts a missing file.
    if (hadMirror && !MoveFile(mirrorCopy.GetText(), mirror.GetText(), false))
        DeleteFile(mirrorCopy.GetText());
    return true;
}
