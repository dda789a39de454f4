// The block-format loader. A record is [block size, prev, next] before its
// data position, [length, id, class-name length, class name] at it and the
// block's own start (data position - 12) at data position + block size; a
// used block has both links 0. Objects are unloaded once examined and the
// id tree's nodes dropped once passed, so the walk holds one object and a
// few nodes at a time whatever the store's size.
#include "QV/batch/HOdbDatabaseLoader.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/LittleEndian32.h"
#include "objects/store/StoredString.h"

namespace {

constexpr int32_t kFirstDataOffset = 52;
constexpr uint32_t kMaxRecordLength = 0x8000000;
constexpr int32_t kHeaderBytes = 52;
// How many ids the walk passes between two drops of the id tree's nodes.
constexpr uint32_t kIdsPerNodeRelease = 4096;

// The class name's length from its stored-string header at the record's
// third word, and where its bytes begin: the current form carries the high
// half of the length after the marker, the legacy form is a plain length.
uint32_t ClassNameHeader(HOdbBlockFile& file, int64_t offset, uint32_t first, int64_t& bytesAt)
{
    if (!IsCurrentStringForm(first)) {
        bytesAt = offset + 12;
        return first;
    }
    unsigned char high[2] = {};
    file.ReadAt(offset + 12, high, 2);
    bytesAt = offset + 12 + 2;
    return static_cast<uint32_t>(CurrentStringLength(first, static_cast<uint16_t>(high[0] | (high[1] << 8))));
}

int64_t FileSizeOf(const char* path)
{
    struct stat status {};
    if (StatFile(path, status) != 0 || S_ISDIR(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}

} // namespace

HOdbDatabaseLoader::HOdbDatabaseLoader() : m_maxClassNameLength(static_cast<int32_t>(GetLongestClassNameLength())) {}

int HOdbDatabaseLoader::Load(const char* path, int flags)
{
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    HOdbDatabase copyStore(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    return Run(path, store, copyStore, flags);
}

int HOdbDatabaseLoader::ReadHeader(const char* path, HDatabaseHeaderInfo& header)
{
    m_errorText.Empty();
    // Read and write, denying other openers: a store that another process
    // holds open is not taken.
    HFile file;
    HFileException error;
    if (!file.Open(path, HFile::OpenRead | HFile::OpenWrite | HFile::TypeBinary | HFile::ShareExclusive, &error)) {
        char text[1025];
        error.GetMessage(text, sizeof text);
        m_errorText = text;
        return 0;
    }
    unsigned char bytes[kHeaderBytes] = {};
    int32_t got = 0;
    try {
        got = file.Read(bytes, sizeof bytes);
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return 0;
    }
    file.Close();
    if (got != static_cast<int32_t>(sizeof bytes)) {
        m_errorText = "Failed to read header";
        return 0;
    }
    std::memcpy(header.statusBytes, bytes, 4);
    int unnamed = 0;
    for (int index = 0; index < 12; ++index) {
        const int offset = 4 + 4 * index;
        const uint32_t word = LoadLE32(bytes + offset);
        if (offset == 32)
            header.objectCount = word;
        else if (offset == 36)
            header.lastObjectId = word;
        else
            header.numbers[unnamed++] = word;
    }
    if (header.statusBytes[HOdbBlockFile::kWritingByte] != 0) {
        m_errorText = "Miss committed.";
        return 0;
    }
    return 1;
}

int HOdbDatabaseLoader::ReadRecordPosition(HOdbDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record)
{
    m_errorText.Empty();
    record = HDatabaseRecordInfo();
    try {
        const int32_t position = store.GetRecordPosition(objectId);
        if (position <= 0)
            return 0;
        record.offset = static_cast<uint32_t>(position);
        uint32_t words[3] = {};
        if (position >= HOdbBlockFile::kDataOffset)
            store.GetBlockFile().ReadWords(position - HOdbBlockFile::kDataOffset, words, 3);
        record.blockSize = words[0];
        record.prevFree = words[1];
        record.nextFree = words[2];
        return 1;
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return -1;
    }
}

int HOdbDatabaseLoader::ReadRecord(HOdbDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record)
{
    const int found = ReadRecordPosition(store, objectId, record);
    if (found != 1)
        return found;
    try {
        HOdbBlockFile& file = store.GetBlockFile();
        uint32_t words[3] = {};
        file.ReadWords(record.offset, words, 3);
        record.length = words[0];
        record.objectId = words[1];
        int64_t nameAt = 0;
        record.classNameLength = ClassNameHeader(file, record.offset, words[2], nameAt);
        if (record.classNameLength == 0 ||
            record.classNameLength > static_cast<uint32_t>(m_maxClassNameLength)) {
            m_errorText.Format("Invalid class name length %ld, OID=%lu", static_cast<long>(record.classNameLength),
                               static_cast<unsigned long>(record.objectId));
            return -1;
        }
        std::vector<char> name(record.classNameLength + 1, '\0');
        file.ReadAt(nameAt, name.data(), static_cast<int32_t>(record.classNameLength));
        record.className = name.data();
        uint32_t trailer = 0;
        file.ReadWords(static_cast<int64_t>(record.offset) + record.blockSize, &trailer, 1);
        record.trailer = trailer;
        return 1;
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return -1;
    }
}

int HOdbDatabaseLoader::CheckRecord(const HDatabaseRecordInfo& record, uint32_t objectId, int64_t fileSize)
{
    const bool bounded = fileSize >= 0;
    const int64_t offset = record.offset;
    int faults = 0;
    if (offset < kFirstDataOffset || (bounded && offset >= fileSize))
        faults |= 0x01;
    if (record.length < 1 || record.length > kMaxRecordLength ||
        (bounded && offset + record.length + 4 > fileSize) || record.length > record.blockSize)
        faults |= 0x02;
    if (record.objectId != objectId)
        faults |= 0x04;
    if (record.className.IsEmpty() ||
        static_cast<uint32_t>(record.className.GetLength()) != record.classNameLength)
        faults |= 0x08;
    if (record.blockSize < 1 || (bounded && record.blockSize > fileSize))
        faults |= 0x10;
    if (record.prevFree != 0 || record.nextFree != 0)
        faults |= 0x20;
    if (record.trailer != record.offset - 12)
        faults |= 0x40;
    return faults;
}

int HOdbDatabaseLoader::DumpRecord(const char* filePath, HDatabase& store, uint32_t objectId)
{
    auto* odb = dynamic_cast<HOdbDatabase*>(&store);
    if (!odb || !store.IsOpen())
        return 0;
    HDatabaseRecordInfo record;
    if (ReadRecordPosition(*odb, objectId, record) != 1)
        return 0;
    std::vector<char> data;
    try {
        HOdbBlockFile& file = odb->GetBlockFile();
        const int64_t position = file.GetFile().GetPosition();
        data.resize(std::min<uint32_t>(record.blockSize, kMaxRecordLength));
        if (!data.empty())
            file.ReadAt(record.offset, data.data(), static_cast<int32_t>(data.size()));
        uint32_t words[3] = {};
        file.ReadWords(record.offset, words, 3);
        record.length = words[0];
        record.objectId = words[1];
        int64_t nameAt = 0;
        record.classNameLength = ClassNameHeader(file, record.offset, words[2], nameAt);
        if (record.classNameLength >= 1 && record.classNameLength <= 1023) {
            char name[1024] = {};
            file.ReadAt(nameAt, name, static_cast<int32_t>(record.classNameLength));
            record.className = name;
        }
        file.ReadWords(static_cast<int64_t>(record.offset) + record.blockSize, &record.trailer, 1);
        file.Seek(position, HFile::begin);
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return 0;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), error);
    HBasicString<> escaped, head, envelope;
    EscapeClassName(record.className.GetText(), escaped);
    head.Format("%ld/%ld/%ld/%ld\n", static_cast<long>(record.blockSize), static_cast<long>(record.prevFree),
                static_cast<long>(record.nextFree), static_cast<long>(record.trailer));
    envelope.Format("%ld/%ld/%ld/%s(%ld)\n\n", static_cast<long>(record.offset), static_cast<long>(record.length),
                    static_cast<long>(record.objectId), escaped.GetText(), static_cast<long>(record.classNameLength));
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    out << head.GetText() << envelope.GetText();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
        m_errorText.Format("Failed to write %s", filePath);
        return 0;
    }
    return 1;
}

int HOdbDatabaseLoader::CopyRecord(HOdbDatabase& store, const HDatabaseRecordInfo& record, HOdbDatabase& copyStore,
                                   HDatabaseBuffer& buffer)
{
    m_errorText.Empty();
    try {
        // Ids are copied in ascending order: a stored id that repeats one
        // copied before would put its bytes over that record.
        if (record.objectId <= m_lastCopied || !copyStore.ReserveRecordId(record.objectId)) {
            m_errorText.Format("Cannot reserve OID=%lu in the rebuild copy", static_cast<unsigned long>(record.objectId));
            return 0;
        }
        const auto length = static_cast<int32_t>(record.length);
        const int32_t position = length > 0 ? copyStore.PlaceRecord(record.objectId, length) : -1;
        if (position < 0) {
            m_errorText.Format("Cannot allocate %lu bytes in the rebuild copy, OID=%lu",
                               static_cast<unsigned long>(record.length), static_cast<unsigned long>(record.objectId));
            return 0;
        }
        HOdbBlockFile& file = store.GetBlockFile();
        file.Seek(record.offset, HFile::begin);
        if (buffer.ReadFrom(file.GetFile(), length) != length)
            HTHROW(HDatabaseException, HFileException::endOfFile);
        copyStore.GetBlockFile().WriteAt(position, buffer.GetBuffer(), length);
        m_lastCopied = record.objectId;
        return 1;
    } catch (...) {
        TextOfCurrentException(m_errorText);
        return -1;
    }
}

bool HOdbDatabaseLoader::CreateCopy(HOdbDatabase& copyStore)
{
    HBasicString<> copyPath(m_path);
    copyPath += ".dup";
    HDatabaseException error(0);
    bool created = false;
    try {
        created = copyStore.Create(copyPath.GetText(), 2, &error);
    } catch (...) {
        TextOfCurrentException(m_errorText);
    }
    if (!created) {
        if (m_errorText.IsEmpty())
            m_errorText.Format("Failed to create %s (%d)", copyPath.GetText(), error.GetCause());
        FireEvent(kCopyFailed, nullptr, 0, HDatabaseLoaderEvent::kText, copyPath.GetText(), 0);
        return false;
    }
    return FireEvent(kOpened, &copyStore, 0, HDatabaseLoaderEvent::kNone, nullptr, 0) != kStop;
}

int HOdbDatabaseLoader::Run(const char* path, HOdbDatabase& store, HOdbDatabase& copyStore, int flags)
{
    HDatabaseException error(0);
    if (!OpenForWalk(path, store, error))
        return 0;
    const int64_t fileSize = FileSizeOf(m_path.GetText());
    m_lastCopied = 0;
    if ((flags & kWriteCopy) && !CreateCopy(copyStore))
        return 0;

    HDatabaseBuffer buffer;
    HDatabaseLoadCounts counts;
    std::vector<uint32_t> deleted;
    for (uint32_t id = 1; id <= store.GetLastID(); ++id) {
        if (id % kIdsPerNodeRelease == 0)
            store.ReleaseIndexNodes();
        HDatabaseRecordInfo record;
        const int read = ReadRecord(store, id, record);
        if (read == 0)
            continue;
        ++counts.foundCount;
        int answer = kGoOn;
        if (read < 0) {
            ++counts.faultCount;
            answer =
                FireEvent(kUnreadable, &store, id, HDatabaseLoaderEvent::kData, &record, HDatabaseLoaderEvent::kRecord);
        } else if (const int faults = CheckRecord(record, id, fileSize); faults == 0) {
            if (FireEvent(kRecord, &store, id, HDatabaseLoaderEvent::kData, &record, HDatabaseLoaderEvent::kRecord) ==
                kStop)
                return 0;
        } else {
            ++counts.faultCount;
            answer = FireEvent(kBadRecord, &store, id, HDatabaseLoaderEvent::kData, &record,
                               HDatabaseLoaderEvent::kRecord, faults);
        }
        if (answer == kStop)
            return 0;
        if (answer == kDelete) {
            deleted.push_back(id);
            ++counts.deletedCount;
            continue;
        }
        if (answer == kSkip)
            continue;
        if (flags & kLoadObjects) {
            bool loaded = false;
            {
                StrictReading strict(kMaxRecordLength);
                try {
                    int found = 0;
                    if (HPersist* object = store.LoadObject(id, nullptr, &found)) {
                        loaded = true;
                        UnloadExamined(store, object);
                    }
                } catch (...) {
                    TextOfCurrentException(m_errorText);
                }
            }
            if (!loaded) {
                ++counts.faultCount;
                if (m_errorText.IsEmpty())
                    m_errorText.Format("Cannot load object, OID=%lu", static_cast<unsigned long>(id));
            }
            answer = FireEvent(loaded ? kLoaded : kNotLoaded, &store, id, HDatabaseLoaderEvent::kData, &record,
                               HDatabaseLoaderEvent::kRecord);
            if (answer == kStop)
                return 0;
            if (answer == kDelete) {
                deleted.push_back(id);
                ++counts.deletedCount;
                continue;
            }
            if (answer == kSkip)
                continue;
        }
        if (flags & kCheckMaps) {
            const bool sound = CheckMapObject(store, id) != 0;
            if (!sound)
                ++counts.faultCount;
            answer = FireEvent(sound ? kMapsPassed : kMapsFailed, &store, id, HDatabaseLoaderEvent::kData, &record,
                               HDatabaseLoaderEvent::kRecord);
            if (answer == kStop)
                return 0;
            if (answer == kSkip)
                continue;
        }
        if (copyStore.IsOpen() && CopyRecord(store, record, copyStore, buffer) != 1) {
            FireEvent(kNotCopied, &store, id, HDatabaseLoaderEvent::kData, &record, HDatabaseLoaderEvent::kRecord);
            return 0;
        }
    }
    const uint32_t lastID = store.GetLastID();
    if (!deleted.empty()) {
        // Removals need the store open for writing.
        store.Close(nullptr);
        HDatabaseException writeError(0);
        if (store.Open(m_path.GetText(), 3, &writeError, 0, nullptr)) {
            for (const uint32_t id : deleted)
                store.DeleteID(id);
            store.Commit(1);
        }
    }
    store.Close(nullptr);
    if (copyStore.IsOpen()) {
        copyStore.KeepLastID(lastID);
        if (!copyStore.Commit(1)) {
            // A copy whose id tree was not written is no copy of the store.
            m_errorText = "Failed to commit the rebuild copy";
            FireEvent(kNotCopied, &copyStore, 0, HDatabaseLoaderEvent::kNone, nullptr, 0);
            return 0;
        }
        copyStore.Close(nullptr);
    }
    FireEvent(kFinished, &store, 0, HDatabaseLoaderEvent::kData, &counts, HDatabaseLoaderEvent::kCounts);
    return counts.faultCount == 0 ? 1 : 0;
}
