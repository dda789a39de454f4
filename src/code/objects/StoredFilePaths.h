// Paths of the files that stored objects own (attachments, images), below
// the system object's file folder, and the queueing of their moves until the
// stores are committed. Parts may come from requests, so a path built from
// parts never leads out of the file folder.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"

class HFileActions;
class HStringArray;

// path = file folder "/" folder "/" id1, then "/" id2 when id2 is not 0.
// 0, path empty, when the folder is empty or id1 is 0.
int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id1, uint32_t id2);
// out = file folder, then "/" and each part in order. False for an empty
// part and for parts that would lead out of the file folder (a ".."
// component, a leading separator).
bool MakeFilePathFromParts(HBasicString<>& out, const HStringArray& parts);
// Queues (not forced) the move of the file of folder, id1, id2 to that of
// folder2 (folder when null), id3, id4; nothing when either path cannot be
// built. True when queued.
bool QueueStoredFileMove(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4);
