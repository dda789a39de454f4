// Committing block-format stores and keeping their mirror (see
// HOdbDatabase.h). A mirrored commit sets status byte 2 on disk before its
// first write and clears it only after everything is synced, so a writer that
// dies in between leaves a file that Open refuses, next to a mirror that
// still holds the previous commit; the mirror's own flag is 1 only while the
// changed regions are copied into it.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/HPtrList.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/LittleEndian32.h"
#include "objects/store/StoredRecord.h"

namespace {

using Region = std::pair<int64_t, int64_t>;

// The recorded (position, length) pairs sorted and with overlapping or
// touching regions joined: every changed byte is copied once.
std::vector<Region> MergeRegions(const HDWordArray& pairs)
{
    std::vector<Region> regions;
    for (int32_t i = 0; i + 1 < pairs.GetSize(); i += 2)
        regions.emplace_back(pairs.GetAt(i), pairs.GetAt(i + 1));
    std::sort(regions.begin(), regions.end());
    std::vector<Region> merged;
    for (const Region& region : regions) {
        if (!merged.empty() && region.first <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, region.first + region.second - merged.back().first);
        else
            merged.push_back(region);
    }
    return merged;
}

void WriteMirrorFlag(HFile& mirror, uint32_t flag)
{
    unsigned char raw[4];
    StoreLE32(raw, flag);
    mirror.Seek(0, HFile::begin);
    mirror.Write(raw, 4);
    mirror.Flush();
}

} // namespace

int32_t HOdbDatabase::RecordBlockSize(int32_t recordLength)
{
    if (recordLength > kLargestBlock)
        HTHROW(HToolsException, 5);
    int32_t size = kSmallestBlock;
    while (size < recordLength)
        size *= 2;
    return size;
}

bool HOdbDatabase::Commit(int flag)
{
    if (!IsOpen() || m_openMode == kReadOnly)
        return false;
    m_mirror = flag;
    try {
        WriteChanges();
    } catch (const HFileException& e) {
        Close(nullptr);
        if (e.GetCause() == HFileException::badSeek)
            throw;
        return false;
    } catch (const HException&) {
        Close(nullptr);
        return false;
    }
    m_mirror = 0;
    return true;
}

void HOdbDatabase::WriteRecord(HPersist* object)
{
    if (object->GetStorageWord() != 0)
        m_removed.Add(static_cast<uint32_t>(object->GetStorageWord()));
    BeginRecord(m_stream, object->GetID(), object->ClassName());
    object->Write(m_stream);
    const int32_t length = m_stream.GetPosition();
    const int32_t size = RecordBlockSize(length);
    m_stream.Reserve(size);
    // The stream's storage is reused: the padding must not carry old bytes.
    std::memset(m_stream.GetBuffer() + length, 0, static_cast<size_t>(size - length));
    m_stream.PatchLength(static_cast<uint32_t>(size));
    const int32_t position = m_blockFile.Allocate(size);
    if (position < 0)
        HTHROW(HDatabaseException, HFileException::genericException);
    object->SetStorageWord(position);
    m_tree.SetPosition(object->GetID(), position);
    m_blockFile.WriteAt(position, m_stream.GetBuffer(), size);
    object->SetRecordSize(size);
    object->ClearModified();
}

void HOdbDatabase::WriteChanges()
{
    if (!IsOpen() || !HasChanges())
        return;
    const bool mirrored = m_mirror != 0;
    if (mirrored) {
        m_blockFile.SetStatus(HOdbBlockFile::kWritingByte, 1);
        m_blockFile.WriteStatus();
        m_regions.SetSize(0);
        m_blockFile.SetRecorder(&m_regions);
    }
    // Objects written here may queue others; those are met further down.
    for (HPtrList::Node* node = m_modified.GetHeadPosition(); node; node = node->pNext)
        WriteRecord(static_cast<HPersist*>(node->item));
    m_modified.RemoveAll();
    if (m_tree.IsModified())
        m_tree.SaveTree(m_blockFile.GetTreePosition());
    for (int32_t i = 0; i < m_removed.GetSize(); ++i)
        m_blockFile.FreeBlock(static_cast<int32_t>(m_removed.GetAt(i)));
    m_removed.SetSize(0);
    m_blockFile.WriteHeader();
    if (!mirrored)
        return;
    m_blockFile.SetRecorder(nullptr);
    // Everything written must be on disk before the file says it is whole.
    m_blockFile.GetFile().Flush();
    m_blockFile.SetStatus(HOdbBlockFile::kWritingByte, 0);
    if (m_regions.GetSize() > 0)
        UpdateMirror();
    else
        m_blockFile.WriteStatus();
}

void HOdbDatabase::UpdateMirror()
{
    HBasicString<> path(GetFilePath());
    path += ".mrr";
    HFile mirror;
    if (!FileExists(path.GetText())) {
        m_blockFile.WriteStatus();
        m_regions.SetSize(0);
        return;
    }
    // A mirror that exists but cannot be updated would silently fall behind
    // while its flag still says it matches: the commit fails instead, and
    // the store stays marked as being written.
    HFileException error;
    if (!mirror.Open(path.GetText(), kMirrorFlags, &error))
        HTHROW(HDatabaseException, error.GetCause());
    unsigned char flag[4];
    if (mirror.Read(flag, 4) != 4 || LoadLE32(flag) != 0) {
        // An earlier update did not finish: that mirror is of no use.
        m_blockFile.WriteStatus();
        m_regions.SetSize(0);
        return;
    }
    m_blockFile.SetStatus(HOdbBlockFile::kMirroringByte, 1);
    m_blockFile.WriteStatus();
    WriteMirrorFlag(mirror, 1);
    CopyRegionsTo(mirror);
    mirror.Flush();
    WriteMirrorFlag(mirror, 0);
    mirror.Close();
    m_blockFile.SetStatus(HOdbBlockFile::kMirroringByte, 0);
    m_blockFile.WriteStatus();
    m_regions.SetSize(0);
    m_stream.Free();
}

void HOdbDatabase::CopyRegionsTo(HFile& mirror)
{
    constexpr int64_t kChunk = 0x40000;
    m_stream.Rewind();
    m_stream.Reserve(kChunk);
    char* buffer = m_stream.GetBuffer();
    for (const auto& [start, length] : MergeRegions(m_regions)) {
        for (int64_t done = 0; done < length; done += kChunk) {
            const int32_t n = static_cast<int32_t>(std::min(kChunk, length - done));
            m_blockFile.ReadAt(start + done, buffer, n);
            mirror.Seek(start + done, HFile::begin);
            mirror.Write(buffer, n);
        }
    }
}
