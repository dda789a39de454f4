// Thumbnails (see Thumbnails.h). The image library lives in a module that is
// loaded on the first thumbnail of a request; the file is written under a
// temporary name in the target's folder and renamed into place.
#include "QV/system/root/Thumbnails.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "TXTools/process/HException.h"
#include "modules/thumbnail/ThumbnailEntry.h"
#include "objects/shell/ImageFiles.h"
#include "platform/LoadableModule.h"
#include "platform/TempName.h"

namespace {

constexpr int kNotWritten = 101;

QvMakeThumbnail ThumbnailEntry()
{
    return reinterpret_cast<QvMakeThumbnail>(FindModuleSymbol(QV_THUMBNAIL_MODULE, QV_THUMBNAIL_ENTRY));
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

bool IsThumbnailSize(long width, long height)
{
    static const long kSizes[][2] = {{16, 16},   {20, 20},   {32, 32},   {36, 36},  {48, 48},
                                     {100, 100}, {200, 200}, {400, 400}, {250, 26}};
    for (const auto& size : kSizes) {
        if (size[0] == width && size[1] == height)
            return true;
    }
    return false;
}

void MakeThumbnail(const char* source, const char* target, bool enable, bool keepSize, int width, int height)
{
    if (!enable)
        return;
    const HImageType type = GetImageFileType(source);
    const QvMakeThumbnail make = type == HImageType::kNone ? nullptr : ThumbnailEntry();
    if (!make)
        HTHROW(HServerException, kNotWritten);
    const std::string partial = MakeTempName(FolderOf(target).c_str(), ".thumbnail-");
    char error[256] = "";
    const bool made = make(source, GetImageTypeName(type), partial.c_str(), keepSize, width, height, error,
                           sizeof error) == 0 &&
                      std::rename(partial.c_str(), target) == 0;
    if (!made) {
        unlink(partial.c_str());
        HTHROW(HServerException, kNotWritten);
    }
}
