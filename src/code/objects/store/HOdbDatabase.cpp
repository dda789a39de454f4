// Opening, creating and reading block-format stores (see HOdbDatabase.h).
// The id tree is the object cache: a loaded or attached object sits in the
// leaf entry of its id, and dropping the tree's nodes frees it.
#include "objects/store/HOdbDatabase.h"

#include <csignal>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/MessageWait.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/store/LittleEndian32.h"
#include "objects/store/StoredRecord.h"

namespace {

constexpr int kOpenTries = 100;
constexpr int kOpenWaitMs = 100;
// Length and id fields, then the class name's 6-byte header at least.
constexpr uint32_t kSmallestRecord = 14;

void SetError(HDatabaseException* error, int cause)
{
    if (error)
        error->SetCause(cause);
}

} // namespace

// The tree works on the block file, which is declared before it and so is built first and
// destroyed last.
HOdbDatabase::HOdbDatabase(int32_t growthUnit, int32_t nodeSize) : m_blockFile(growthUnit), m_tree(m_blockFile, nodeSize) {}

HOdbDatabase::~HOdbDatabase()
{
    Close(nullptr);
}

bool HOdbDatabase::Open(const char* path, int mode, HDatabaseException* error, int, HDatabase*)
{
    if (IsOpen())
        return false;
    if (!Exists(path)) {
        SetError(error, HFileException::fileNotFound);
        return false;
    }
    if (!m_blockFile.Open(path, mode == kReadOnly ? kReadFlags : kWriteFlags, error))
        return false;
    // Looked at before the tree is read, since the positions in a half-written file cannot be
    // relied on. Nothing is loaded yet, so closing the block file is enough.
    if (m_blockFile.GetStatus(HOdbBlockFile::kWritingByte) != 0) {
        m_blockFile.Close();
        SetError(error, kDamagedStore);
        return false;
    }
    // Set before LoadRoot, which refuses to work on a store that is not open.
    m_openMode = mode;
    HPersist* root = nullptr;
    try {
        root = LoadRoot();
    } catch (const HException&) {
        root = nullptr;
    }
    if (!root) {
        Reset();
        m_blockFile.Close();
        m_openMode = kClosed;
        SetError(error, kDamagedStore);
        return false;
    }
    m_root = root;
    return true;
}

bool HOdbDatabase::OpenRetrying(const char* path, int mode, HDatabaseException* error)
{
    HDatabaseException local(HFileException::none);
    // The loop decides by the error's cause, so it needs an error object even when the caller
    // passed none.
    HDatabaseException* report = error ? error : &local;
    for (int tries = 1;; ++tries) {
        // Cleared for each try, so that a sharing violation of an earlier try is not taken for the
        // cause of a later failure.
        report->SetCause(HFileException::none);
        if (Open(path, mode, report))
            return true;
        if (report->GetCause() != HFileException::sharingViolation || tries >= kOpenTries)
            return false;
        PumpMessagesAndWait(kOpenWaitMs);
    }
}

bool HOdbDatabase::Create(const char* path, int mode, HDatabaseException* error)
{
    if (IsOpen() || mode == kClosed || mode == kReadOnly || !path || Exists(path))
        return false;
    // A creation is not interrupted.
    signal(SIGTERM, SIG_IGN);
    bool madeFile = false;
    bool written = false;
    try {
        madeFile = m_blockFile.Open(path, kCreateFlags, error);
        if (madeFile) {
            m_openMode = mode;
            // In the empty file this is the first block, which the heap adopts as the id tree's
            // position. It has to come before CreateRoot.
            if (m_blockFile.Allocate(CIDTree::kHeaderSize) > 0) {
                CreateRoot();
                written = m_root && Commit(1);
            }
        }
    } catch (const HException&) {
        written = false;
    }
    if (written) {
        // The new store is closed and read back through Open, so success means that its root
        // really loads from the file. If it does not, the file is discarded like any other failed
        // creation.
        Close(nullptr);
        if (OpenRetrying(path, mode, error))
            return true;
    }
    DiscardFailedCreate(path, madeFile, error);
    return false;
}

void HOdbDatabase::DiscardFailedCreate(const char* path, bool madeFile, HDatabaseException* error)
{
    m_openMode = kClosed;
    Reset();
    m_blockFile.Close();
    // A file that was there before this call belongs to someone else.
    if (madeFile)
        DeleteFile(path);
    SetError(error, HFileException::genericException);
}

void HOdbDatabase::Reopen()
{
    if (!IsOpen())
        return;
    // Path and mode are copied first because Close resets the mode and closes the file that owns
    // the path. The result of opening again is not reported: on failure the store simply stays
    // closed.
    const HBasicString<> path(GetFilePath());
    const int mode = m_openMode;
    Close(nullptr);
    OpenRetrying(path.GetText(), mode, nullptr);
}

bool HOdbDatabase::Close(HDatabaseException*)
{
    if (!IsOpen())
        return false;
    Reset();
    m_blockFile.Close();
    m_openMode = kClosed;
    return true;
}

HPersist* HOdbDatabase::LoadRoot()
{
    // As a signed number kNoBlock is -1, so this one test covers a missing tree, a zeroed header
    // and positions from 2 GiB up.
    if (!IsOpen() || static_cast<int32_t>(m_blockFile.GetTreePosition()) <= 0)
        return nullptr;
    m_tree.LoadTree(m_blockFile.GetTreePosition());
    return LoadObject(1, nullptr, nullptr);
}

bool HOdbDatabase::HasChanges()
{
    return HDatabase::HasChanges() || m_tree.IsModified();
}

bool HOdbDatabase::Contains(uint32_t id)
{
    return IsOpen() && m_tree.Lookup(id, nullptr) > 0;
}

uint32_t HOdbDatabase::ReadRecordHead(int32_t position, uint32_t& id)
{
    unsigned char head[8];
    m_blockFile.Seek(position, HFile::begin);
    m_blockFile.ReadExact(head, sizeof head);
    const uint32_t length = LoadLE32(head);
    id = LoadLE32(head + 4);
    // The upper bound also lets callers turn the length into a signed 32-bit number without loss.
    if (length < kSmallestRecord || length > static_cast<uint32_t>(kLargestBlock))
        HTHROW(HDatabaseException, HFileException::invalidFile);
    // Added in 64 bits, as a position close to 2 GiB plus the length would overflow 32.
    if (position + static_cast<int64_t>(length) > m_blockFile.GetEnd())
        HTHROW(HDatabaseException, HFileException::endOfFile);
    return length;
}

HPersist* HOdbDatabase::LoadObject(uint32_t id, int* loadedNow, int* found)
{
    if (loadedNow)
        *loadedNow = 0;
    if (found)
        *found = 0;
    if (!IsOpen())
        return nullptr;
    HPersist* cached = nullptr;
    const int32_t position = m_tree.Lookup(id, &cached);
    // The object comes before the position: an attached object that was never written has no
    // record but is still found here.
    if (cached) {
        if (found)
            *found = 1;
        return cached;
    }
    if (position <= 0)
        return nullptr;
    uint32_t storedID = 0;
    const uint32_t length = ReadRecordHead(position, storedID);
    // A record that carries another id is treated as missing, with found left at 0, and does not
    // throw.
    if (storedID != id)
        return nullptr;
    if (found)
        *found = 1;
    // A stream of its own: an object may load others while it reads.
    HDatabaseBuffer stream;
    // Reading the head moved the file position, and the stream needs the record from its length
    // field on.
    m_blockFile.Seek(position, HFile::begin);
    if (stream.ReadFrom(m_blockFile.GetFile(), static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        HTHROW(HDatabaseException, HFileException::endOfFile);
    HRecordEnvelope envelope;
    if (!ReadRecordEnvelope(stream, envelope))
        HTHROW(HDatabaseException, HFileException::invalidFile);
    HPersist* object = CreateRegisteredObject(envelope.className.GetText(), this);
    // found is already 1 here, so a caller can tell a record whose object cannot be made from an
    // id without a record.
    if (!object)
        return nullptr;
    try {
        object->Read(stream);
        // Entered only after Read has succeeded, so an object deleted below after a failed Read
        // was never in the tree.
        m_tree.SetCached(id, object);
    } catch (...) {
        delete object;
        throw;
    }
    object->SetStorageWord(position);
    object->SetID(id);
    object->SetRecordSize(static_cast<int32_t>(length));
    // Only the load itself adds a reference; a later call that finds the object in the tree
    // returns it without another one.
    object->AddRef();
    if (loadedNow)
        *loadedNow = 1;
    return object;
}

bool HOdbDatabase::AttachNew(HPersist* object)
{
    if (!IsOpen() || object->GetID() != 0)
        return false;
    // Position 0 marks an id without a record, which is why Contains denies it until the object is
    // written.
    object->SetID(m_tree.Insert(object, 0));
    QueueAttached(object);
    return true;
}

bool HOdbDatabase::DeleteObject(HPersist* object)
{
    // DeleteID stands last because it already changes the tree; the tests before it keep objects
    // of other stores out.
    if (!IsOpen() || object->GetStore() != this || !DeleteID(object->GetID()))
        return false;
    // Read now, since the object is gone when the position is needed. An object that was never
    // written has 0 and no block to give back.
    const int32_t position = object->GetStorageWord();
    // A freed object must not stay queued for writing.
    if (object->IsModified() && object->GetListPosition())
        m_modified.RemoveAt(object->GetListPosition());
    delete object;
    if (position != 0)
        m_removed.Add(static_cast<uint32_t>(position));
    return true;
}

bool HOdbDatabase::DeleteID(uint32_t id)
{
    if (!IsOpen())
        return false;
    NoteChange();
    return m_tree.Remove(id);
}

bool HOdbDatabase::Unload(HPersist* object)
{
    // A modified object stays loaded, because its changes exist only in memory.
    if (!IsOpen() || object->GetStore() != this || object->IsModified())
        return false;
    HPersist* cached = nullptr;
    m_tree.Lookup(object->GetID(), &cached);
    if (cached != object)
        return false;
    // The entry is cleared before the object is deleted, so that no lookup can return a dangling
    // pointer.
    m_tree.SetCached(object->GetID(), nullptr);
    delete object;
    return true;
}

bool HOdbDatabase::ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount)
{
    if (!IsOpen()) {
        out.SetSize(0);
        return false;
    }
    const uint64_t last = m_tree.GetLastID();
    // Compared in 64 bits before the cast below, which would turn 0x100000005 into 5. Starting
    // past the last id is no error and adds nothing.
    if (firstID > last)
        return true;
    // NextID answers the id after its argument, so a start at 5 asks for the one after 4; 0 and 1
    // both start at the beginning. Entries already in out count towards maxCount.
    for (uint32_t id = m_tree.NextID(firstID > 0 ? static_cast<uint32_t>(firstID - 1) : 0);
         id != 0 && id <= last && out.GetSize() < maxCount; id = m_tree.NextID(id))
        out.Add(id);
    return true;
}
