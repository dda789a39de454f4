// Log file rotation (see FileRotation.h). A copy of the same second already
// present is kept and the rotation waits for the next one, so that a second
// rotation within a second never overwrites the first one's contents.
#include "objects/shell/FileRotation.h"

#include <cstring>

#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int kStampDigits = 14;

bool IsDigitsOnly(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A copy's file name: the base's name, "_", 14 digits, the extension.
bool IsCopyName(const char* name, const HBasicString<>& baseName, const HBasicString<>& extension)
{
    int prefix = baseName.GetLength() + 1;
    return static_cast<int>(std::strlen(name)) == prefix + kStampDigits + extension.GetLength() &&
           std::strncmp(name, baseName.GetText(), baseName.GetLength()) == 0 && name[prefix - 1] == '_' &&
           IsDigitsOnly(name + prefix, kStampDigits) &&
           std::strcmp(name + prefix + kStampDigits, extension.GetText()) == 0;
}

// Deletes the oldest copies of base + extension until keep are left.
void DeleteOldCopies(const HBasicString<>& base, const HBasicString<>& extension, int keep)
{
    HBasicString<> pattern;
    pattern.Format("%s_*%s", base.GetText(), extension.GetText());
    HStringList found;
    ListDirectory(pattern.GetText(), &found, EntryFile);
    HBasicString<> baseName(FindFileNamePart(base.GetText()));
    HStringList copies;
    for (HStringList::Node* node = found.GetHeadPosition(); node; node = node->pNext)
        if (IsCopyName(FindFileNamePart(node->item.GetText()), baseName, extension))
            copies.AddTail(node->item);
    copies.Sort(true, false);
    for (HStringList::Node* node = copies.GetHeadPosition(); node && copies.GetCount() > keep;) {
        HStringList::Node* next = node->pNext;
        DeleteFile(node->item.GetText());
        copies.RemoveAt(node);
        node = next;
    }
}

} // namespace

bool RotateFile(HFile& file, int64_t limit, int copies)
{
    if (!file.IsOpen())
        return false;
    if (limit < 1 || file.GetLength() < limit)
        return true;
    const HBasicString<>& path = file.GetFilePath();
    const char* name = FindFileNamePart(path.GetText());
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    int dotIndex = static_cast<int>(dot - path.GetText());
    HBasicString<> base = path.Left(dotIndex);
    HBasicString<> extension = path.Mid(dotIndex);
    HDateTime now{};
    now.SetTimeT(GetNow());
    HBasicString<> copyName;
    copyName.Format("%s_%4d%02d%02d%02d%02d%02d%s", base.GetText(), now.date.year, now.date.month, now.date.day,
                    now.time.hour, now.time.minute, now.time.second, extension.GetText());
    file.Flush();
    if (!SaveFileCopy(file, copyName.GetText(), true))
        return false;
    file.SetLength(0);
    file.Flush();
    DeleteOldCopies(base, extension, copies > 1 ? copies - 1 : 0);
    return true;
}
