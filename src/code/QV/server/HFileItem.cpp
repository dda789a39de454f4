// Uploaded file items.
#include "QV/server/HFileItem.h"

#include <sys/stat.h>

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"

HFileItem::~HFileItem()
{
    // An empty path means the item owns no file, either because none was set or because MoveTo
    // gave it away.
    if (!m_path.IsEmpty())
        DeleteFile(m_path.GetText());
}

void HFileItem::SetContentType(const char* text)
{
    m_contentType = text ? text : "";
    m_contentType.Trim();
    // Only the first slash divides: "a/b/c" gives "a" and "b/c". Without one the whole text is the
    // media type.
    const int slash = m_contentType.FindChar('/');
    m_mediaType = slash >= 0 ? m_contentType.Left(slash) : m_contentType;
    m_mediaSubtype = slash >= 0 ? m_contentType.Mid(slash + 1) : HBasicString<>();
}

int HFileItem::SetFile(const char* contentType, const char* path)
{
    // A second file is refused because replacing m_path would leave the first one with no owner to
    // delete it.
    if (!m_path.IsEmpty() || !path || !FileExists(path))
        return 0;
    SetContentType(contentType);
    struct stat status {};
    m_size = StatFile(path, status) == 0 && !S_ISDIR(status.st_mode) ? static_cast<int32_t>(status.st_size) : -1;
    m_path = path;
    return 1;
}

int HFileItem::MoveTo(const char* target)
{
    if (m_path.IsEmpty() || !MoveFile(m_path.GetText(), target, false))
        return 0;
    // The path is cleared only after a successful move; after a failed one the destructor still
    // deletes the file.
    m_path = "";
    return 1;
}

std::string HFileItem::ReadFirstBytes(size_t count) const
{
    return m_path.IsEmpty() ? std::string() : ReadFileStart(m_path.GetText(), count);
}

void HFileItem::SetUploadedFile(const char* path, int32_t size)
{
    m_path = path;
    m_size = size;
}
