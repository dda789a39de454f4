// One pass over the archive's entries with minizip's unzip API; the result
// of an entry is minizip's code (UNZ_INTERNALERROR for a refused name,
// UNZ_ERRNO for a file that cannot be made or written), and the first
// non-zero code ends the pass and fails the extraction.
#include "TXTools/formats/ZipExtractor.h"

#include <minizip/unzip.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "TXTools/values/DOSDateTime.h"
#include "TXTools/files/Directories.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/ConfinedDirectory.h"
#include "platform/ReplacingFile.h"

namespace {

// Longer names are refused rather than cut to a different name.
constexpr unsigned kMaxNameLength = 256;
constexpr unsigned kBlockSize = 8192;

bool StartsWithDriveLetter(const char* name)
{
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && IsPathSeparator(name[2]);
}

bool IsSafeEntryName(const char* name)
{
    return IsSafePath(name) && !StartsWithDriveLetter(name);
}

bool IsDirectoryName(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 0 && IsPathSeparator(name[length - 1]);
}

const char* LastPart(const char* name)
{
    const char* separator = FindLastPathSeparator(name, nullptr);
    return separator ? separator + 1 : name;
}

// The entry's DOS stamp (date in the high half) as the file's modification
// time; a stamp that does not convert leaves the time of extraction.
void SetFileTimeFromDOS(ReplacingFile& file, uLong dosDateTime)
{
    int32_t timeStamp = 0;
    if (DOSDateTimeToTimeStamp(static_cast<uint16_t>(dosDateTime >> 16), static_cast<uint16_t>(dosDateTime),
                               timeStamp))
        file.SetModifiedTime(timeStamp);
}

// A directory entry makes its one directory; a missing parent is no failure,
// as the files below it make their directories themselves.
int ExtractDirectory(ConfinedDirectory& target, const char* name)
{
    if (target.MakeDirectory(name) == 0 || errno == ENOENT)
        return UNZ_OK;
    return UNZ_ERRNO;
}

// Copies the open entry's data; an entry whose data ends before its stated
// size fails (minizip checks the CRC only of data read to the end).
int CopyEntryData(unzFile archive, ReplacingFile& file, uLong size)
{
    char buffer[kBlockSize];
    uint64_t copied = 0;
    for (;;) {
        const int got = unzReadCurrentFile(archive, buffer, sizeof buffer);
        if (got < 0)
            return got;
        if (got == 0)
            return copied == size ? UNZ_OK : UNZ_BADZIPFILE;
        if (file.Write(buffer, got) != 0)
            return UNZ_ERRNO;
        copied += got;
    }
}

int ExtractFile(unzFile archive, ConfinedDirectory& target, const char* name, bool withoutPaths,
                const unz_file_info& info)
{
    int result = unzOpenCurrentFile(archive);
    if (result != UNZ_OK)
        return result;
    ReplacingFile file;
    if (target.CreateFile(withoutPaths ? LastPart(name) : name, !withoutPaths, file) != 0)
        result = UNZ_ERRNO;
    else
        result = CopyEntryData(archive, file, info.uncompressed_size);
    const int closed = unzCloseCurrentFile(archive);  // UNZ_CRCERROR for data that does not match
    if (result == UNZ_OK)
        result = closed;
    if (result != UNZ_OK)
        return result;
    SetFileTimeFromDOS(file, info.dosDate);
    return file.Commit() == 0 ? UNZ_OK : UNZ_ERRNO;
}

int ExtractCurrentEntry(unzFile archive, ConfinedDirectory& target, bool withoutPaths)
{
    char name[kMaxNameLength + 1];
    unz_file_info info;
    const int result = unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    if (info.size_filename > kMaxNameLength || !IsSafeEntryName(name))
        return UNZ_INTERNALERROR;
    if (IsDirectoryName(name))
        return withoutPaths ? UNZ_OK : ExtractDirectory(target, name);
    return ExtractFile(archive, target, name, withoutPaths, info);
}

int ExtractAllEntries(unzFile archive, ConfinedDirectory& target, bool withoutPaths)
{
    unz_global_info global;
    int result = unzGetGlobalInfo(archive, &global);
    if (result != UNZ_OK || global.number_entry == 0)
        return result;  // minizip cannot go to the first of no entries
    result = unzGoToFirstFile(archive);
    while (result == UNZ_OK) {
        result = ExtractCurrentEntry(archive, target, withoutPaths);
        if (result == UNZ_OK)
            result = unzGoToNextFile(archive);
    }
    return result == UNZ_END_OF_LIST_OF_FILE ? UNZ_OK : result;
}

int ExtractInto(const char* archivePath, ConfinedDirectory& target, bool withoutPaths)
{
    unzFile archive = unzOpen64(archivePath);
    if (!archive)
        return 0;
    const int result = ExtractAllEntries(archive, target, withoutPaths);
    unzClose(archive);
    return result == UNZ_OK ? 1 : 0;
}

}  // namespace

int UnzipToDirectory(const char* archive, const char* directory)
{
    ConfinedDirectory target;
    if (!CreateDirectoryPath(directory, false) || target.Open(directory) != 0)
        return 0;
    HBasicString<> archivePath;
    if (!IsAbsolutePath(archive)) {
        archivePath = directory;
        archivePath += "/";
    }
    archivePath += archive;
    return ExtractInto(archivePath, target, false);
}

int ExtractZipArchive(const char* archive, bool withoutPaths)
{
    ConfinedDirectory target;
    if (target.Open(".") != 0)
        return 0;
    return ExtractInto(archive, target, withoutPaths);
}
