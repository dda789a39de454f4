// Checked extraction of catalogue archives (see DBTemplateArchive.h).
#include "QVObject/db/templates/DBTemplateArchive.h"

#include <minizip/unzip.h>

#include <cstring>

#include "TXTools/files/PathChecks.h"
#include "TXTools/formats/ZipExtractor.h"

namespace {

// An archive is gone through twice: first minizip reads the entries' names and attributes and
// writes nothing, stopping at the first one refused, and only when all pass does the unzipper get
// the path.
constexpr unsigned kMaxNameLength = 256;
// The file type bits of a Unix mode, kept in the high half of the external
// attributes by archivers on Unix.
constexpr unsigned long kTypeMask = 0170000;
constexpr unsigned long kSymbolicLink = 0120000;
constexpr int kMadeOnUnix = 3;

bool IsSafeEntryName(const char* name)
{
    for (const char* at = name; *at; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }
    return *name && IsSafePath(name);
}

bool IsSymbolicLink(const unz_file_info64& info)
{
    // The high byte of version names the system that made the entry. A mode of 0120777 masked with
    // 0170000 leaves 0120000, a link; a plain file's 0100644 leaves 0100000.
    return (info.version >> 8) == kMadeOnUnix && ((info.external_fa >> 16) & kTypeMask) == kSymbolicLink;
}

} // namespace

bool AreTemplateArchiveEntriesSafe(const char* archive)
{
    unzFile zip = unzOpen64(archive);
    if (!zip)
        return false;
    bool safe = true;
    for (int result = unzGoToFirstFile(zip); safe && result == UNZ_OK; result = unzGoToNextFile(zip)) {
        char name[kMaxNameLength + 1];
        unz_file_info64 info;
        // minizip ends the name with a zero only when it fits the buffer, so the length must be
        // tested before strlen runs. A strlen that differs means a zero byte inside the name, of
        // which only the front part would be checked.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxNameLength || std::strlen(name) != info.size_filename)
            safe = false;
        else
            safe = IsSafeEntryName(name) && !IsSymbolicLink(info);
    }
    unzClose(zip);
    return safe;
}

bool ExtractTemplateArchive(const char* archive, const char* folder)
{
    return AreTemplateArchiveEntriesSafe(archive) && UnzipToDirectory(archive, folder) == 1;
}
