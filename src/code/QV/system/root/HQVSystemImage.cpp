// Stored images sent whole or as thumbnails (see HQVSystem::SendImage).
// Thumbnails are kept below the thumbnail folder in the stored file's own
// path, one PNG file per size, and made once.
#include <sys/stat.h>

#include <cstring>

#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/Thumbnails.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNoFile = 10302;
constexpr int kUnsafe = 101;

bool IsRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The thumbnail folder followed by each non-empty part; empty when that
// would leave the folder.
HBasicString<> ThumbnailFolder(const char* thumbnails, const HStringArray& parts)
{
    HBasicString<> folder = thumbnails;
    for (int32_t i = 0; i < parts.GetSize(); ++i) {
        if (parts.GetAt(i).IsEmpty())
            continue;
        folder += "/";
        folder += parts.GetAt(i);
    }
    if (folder.Find("../") >= 0 || folder.Find("..\\") >= 0)
        return "";
    return folder;
}

} // namespace

void HQVSystem::SendImage(const char* type, const char* subtype, const HStringArray& parts, const char* fileName,
                          const char* disposition, int width, int height, int fit)
{
    if (width <= 0 || height <= 0) {
        // Desktop Safari shows only a few image types itself.
        SendStoredFile(type, subtype, parts, fileName, disposition, StrICmp(type, "image") == 0);
        return;
    }
    HBasicString<> source;
    if (!MakeFilePathFromParts(source, parts))
        return;
    if (!IsRegularFile(source.GetText()) || !IsThumbnailSize(width, height))
        HTHROW(HServerException, kNoFile);
    const char* thumbnails = GetThumbnailDirectory();
    const HBasicString<> folder = ThumbnailFolder(thumbnails ? thumbnails : "", parts);
    if (!thumbnails || folder.IsEmpty())
        HTHROW(HServerException, kUnsafe);
    HBasicString<> thumbnail;
    thumbnail.Format("%s/%dx%d.png", folder.GetText(), width, height);
    if (!IsRegularFile(thumbnail.GetText())) {
        CreateDirectoryPath(folder.GetText(), true);
        MakeThumbnail(source.GetText(), thumbnail.GetText(), true, fit != 0, width, height);
    }
    SendFile(fileName, thumbnail.GetText(), "image/png", disposition);
}
