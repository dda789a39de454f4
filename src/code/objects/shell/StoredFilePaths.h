// Paths of the files that stored objects own (attachments, images), below
// the system object's file folder, and the queueing of their moves until the
// stores are committed. Folder names, names and parts may come from
// requests, so no path built here leads out of the file folder: a text that
// begins with a separator or holds a ".." component is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "TXTools/strings/HBasicString.h"

class HFileActions;
class HStringArray;

// path = file folder "/" folder "/" id1, then "/" id2 when id2 is not 0.
// 0, path empty, when the folder is empty or unsafe, or id1 is 0.
int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id1, uint32_t id2);
// path = file folder "/" folder, then "/" subfolder when it is not empty,
// "/" id1 when it is not 0 and then "/" id2 when it is not 0. 0, path
// empty, when the folder is empty or either text unsafe.
int MakeFilePath(HBasicString<>& path, const char* folder, const char* subfolder, uint32_t id1, uint32_t id2);
// path = file folder "/" folder "/" id "/" name; 0, path empty, when any
// is missing or a text unsafe. (The name is a view so that a literal 0 for
// an id still picks the form with two ids.)
int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id, std::string_view name);
// "/" name appended (to the file folder when path is empty); false, path
// unchanged, for an empty or unsafe name.
bool AppendFilePathName(HBasicString<>& path, const char* name);
// "/" id appended in decimal (to the file folder when path is empty);
// false, path unchanged, for id 0.
bool AppendFilePathId(HBasicString<>& path, uint32_t id);
// out = file folder, then "/" and each part in order. False for an empty
// part and for parts that would lead out of the file folder (a ".."
// component, a leading separator).
bool MakeFilePathFromParts(HBasicString<>& out, const HStringArray& parts);
// The same below the given folder in place of the file folder.
bool MakeFilePathFromParts(HBasicString<>& out, const char* folder, const HStringArray& parts);
// The size in bytes of the regular file that MakeFilePathFromParts names;
// -1 when the parts are refused or name no file or a folder.
int64_t GetFileSizeByParts(const HStringArray& parts);
// The parts of a stored file: the name (empty for null), then the ids that
// are not 0 in decimal.
void AppendStoredFileParts(HStringArray& parts, const char* name, uint32_t id1, uint32_t id2);
// GetFileSizeByParts of the folder and the ids that are not 0.
int64_t GetStoredFileSize(const char* folder, uint32_t id1, uint32_t id2);
// Queues (not forced) the move of the file of folder, id1, id2 to that of
// folder2 (folder when null), id3, id4; nothing when either path cannot be
// built. True when queued.
bool QueueStoredFileMove(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4);
// The same for a copy (HFileActions::QueueFileCopy).
bool QueueStoredFileCopy(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4);
