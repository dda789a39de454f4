// Stored-file paths (see StoredFilePaths.h).
#include "objects/shell/StoredFilePaths.h"

#include <sys/stat.h>

#include <string>

#include "TXTools/strings/HStringArray.h"
#include "TXTools/files/PathChecks.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A name that may be joined below the file folder: present and safe.
bool IsJoinable(const char* name)
{
    // Null and empty names are sorted out first, so IsSafePath gets only real text.
    return name && *name && IsSafePath(name);
}

// The paths of folder/id1/id2 and folder2 (folder when null)/id3/id4.
bool MakeStoredFilePaths(HBasicString<>& source, HBasicString<>& destination, const char* folder, uint32_t id1,
                         uint32_t id2, const char* folder2, uint32_t id3, uint32_t id4)
{
    // The destination is not built once the source is refused, so both texts may be used only
    // after a true result.
    return MakeFilePath(source, folder, id1, id2) && MakeFilePath(destination, folder2 ? folder2 : folder, id3, id4);
}

} // namespace

bool AppendFilePathName(HBasicString<>& path, const char* name)
{
    // The check comes before path is touched, which keeps it unchanged on refusal.
    if (!IsJoinable(name))
        return false;
    // An empty path means starting at the file folder. That folder has no final separator, so one
    // is added in either case: "/data" and "mail" give "/data/mail".
    if (path.IsEmpty())
        path = GetGeneralSystem()->GetFileDirectory();
    path += '/';
    path += name;
    return true;
}

bool AppendFilePathId(HBasicString<>& path, uint32_t id)
{
    if (id == 0)
        return false;
    HBasicString<> text;
    // The cast makes the argument fit %lu whatever the width of long. Decimal digits cannot form a
    // separator or "..", so no path check is needed.
    text.Format("%lu", static_cast<unsigned long>(id));
    if (path.IsEmpty())
        path = GetGeneralSystem()->GetFileDirectory();
    path += '/';
    path += text;
    return true;
}

int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id1, uint32_t id2)
{
    // The append helpers would continue from any text left in path, so it must be empty for the
    // result to start at the file folder.
    path.Empty();
    if (!AppendFilePathName(path, folder) || !AppendFilePathId(path, id1)) {
        // The folder may already be appended when id1 turns out to be 0; emptying drops the
        // half-built path.
        path.Empty();
        return 0;
    }
    // The result is ignored on purpose: an id2 of 0 leaves the path ending at id1, which is valid
    // here.
    AppendFilePathId(path, id2);
    return 1;
}

int MakeFilePath(HBasicString<>& path, const char* folder, const char* subfolder, uint32_t id1, uint32_t id2)
{
    path.Empty();
    // A null or empty subfolder is left out, while an unsafe one makes the whole call fail.
    const bool hasSubfolder = subfolder && *subfolder;
    if (!AppendFilePathName(path, folder) || (hasSubfolder && !AppendFilePathName(path, subfolder))) {
        path.Empty();
        return 0;
    }
    // id2 counts only below an id1: with id1 = 0 and id2 = 5 the path ends at the folder or
    // subfolder.
    if (AppendFilePathId(path, id1))
        AppendFilePathId(path, id2);
    return 1;
}

int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id, std::string_view name)
{
    path.Empty();
    // A view need not end in a zero byte, so it is copied to get the terminated text the helper
    // takes.
    const std::string text(name);
    if (!AppendFilePathName(path, folder) || !AppendFilePathId(path, id) || !AppendFilePathName(path, text.c_str())) {
        path.Empty();
        return 0;
    }
    return 1;
}

bool MakeFilePathFromParts(HBasicString<>& out, const HStringArray& parts)
{
    return MakeFilePathFromParts(out, GetGeneralSystem()->GetFileDirectory(), parts);
}

bool MakeFilePathFromParts(HBasicString<>& out, const char* folder, const HStringArray& parts)
{
    // Unlike MakeFilePath, a refusal leaves the text built so far in out, so callers must go by
    // the result.
    out = folder;
    HBasicString<> relative;
    for (int32_t i = 0; i < parts.GetSize(); ++i) {
        const HBasicString<>& part = parts.GetAt(i);
        if (part.IsEmpty())
            return false;
        out += '/';
        out += part;
        // relative is kept without a leading "/" so that the check below judges only the parts,
        // not the folder, which may be absolute. Parts "mail" and "3" below "/data" give out
        // "/data/mail/3" and relative "mail/3".
        if (i > 0)
            relative += '/';
        relative += part;
    }
    return IsSafePath(relative.GetText());
}

int64_t GetFileSizeByParts(const HStringArray& parts)
{
    HBasicString<> path;
    struct stat status;
    // The order matters: stat needs the finished path, and status is filled only once stat
    // succeeds.
    if (!MakeFilePathFromParts(path, parts) || stat(path.GetText(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

void AppendStoredFileParts(HStringArray& parts, const char* name, uint32_t id1, uint32_t id2)
{
    // A null name is still added, as an empty part, so that building the path fails instead of an
    // id moving up into the name's place.
    parts.Append(name ? name : "", -1);
    HBasicString<> text;
    for (uint32_t id : {id1, id2}) {
        // Each id is left out on its own: ids 0 and 7 give name and "7", where MakeFilePath with
        // two ids refuses an id1 of 0.
        if (id != 0) {
            text.Format("%lu", static_cast<unsigned long>(id));
            parts.Append(text.GetText(), -1);
        }
    }
}

int64_t GetStoredFileSize(const char* folder, uint32_t id1, uint32_t id2)
{
    HStringArray parts;
    AppendStoredFileParts(parts, folder, id1, id2);
    return GetFileSizeByParts(parts);
}

bool QueueStoredFileMove(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4)
{
    HBasicString<> source;
    HBasicString<> destination;
    // Both paths are built before anything is queued, so a refused destination leaves no action
    // behind.
    if (!MakeStoredFilePaths(source, destination, folder, id1, id2, folder2, id3, id4))
        return false;
    // Not being forced, the move goes through the queue's checks of source and destination, whose
    // exceptions pass on to the caller.
    actions.QueueFileMove(source.GetText(), destination.GetText(), false);
    return true;
}

bool QueueStoredFileCopy(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4)
{
    HBasicString<> source;
    HBasicString<> destination;
    // False means either a refused path or a copy the queue itself turned down.
    return MakeStoredFilePaths(source, destination, folder, id1, id2, folder2, id3, id4) &&
           actions.QueueFileCopy(source.GetText(), destination.GetText());
}
