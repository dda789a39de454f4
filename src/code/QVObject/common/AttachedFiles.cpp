// Attached-file locations (see AttachedFiles.h).
#include "QVObject/common/AttachedFiles.h"

#include "TXTools/strings/HBasicString.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/StoredFilePaths.h"

// Turns an attached-file location into one queued file action; a location that cannot be built
// gives false instead of an exception, so callers have to check the result.
bool CopyAttachedFile(HFileActions& actions, const char* application, uint32_t id, uint32_t subId,
                      const char* targetApplication, uint32_t targetId, uint32_t targetSubId, bool move)
{
    // Without a target application the files stay under the source's own, and only the ids differ.
    const char* target = targetApplication && *targetApplication ? targetApplication : application;
    auto queue = move ? QueueStoredFileMove : QueueStoredFileCopy;
    return queue(actions, application, id, subId, target, targetId, targetSubId);
}

bool RemoveAttachedFile(HFileActions& actions, const char* application, uint32_t id, uint32_t subId)
{
    HBasicString<> path;
    if (!MakeFilePath(path, application, id, subId))
        return false;
    actions.QueueFileRemove(path.GetText());
    return true;
}
