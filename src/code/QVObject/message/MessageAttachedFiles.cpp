// Removing the files of messages and follows (see MessageAttachedFiles.h).
#include "QVObject/message/MessageAttachedFiles.h"

#include <string>
#include <vector>

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

// Names the old folder of a message kind and passes removals on: attached folders go to the
// general system's file actions, cabinet files one by one to the removeHiddenCabinetFile hook.
// Without that hook or a "FileIDs" vector no cabinet file is removed.
const char* AttachedFileApplication(bool isPrivate)
{
    return isPrivate ? "Message" : "Forum";
}

void QueueAttachedFolderRemoval(const char* application, uint32_t id)
{
    RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), application, id, 0);
}

void RemoveHiddenCabinetFiles(HObject* object, bool administrator)
{
    auto* ids = InterfaceOf<HVector>(object->GetObject("FileIDs"));
    auto remove = GetMessageFollowHooks().removeHiddenCabinetFile;
    if (!ids || !remove)
        return;
    // The ids are copied out first, so the removal loop does not depend on the vector staying
    // unchanged while the hook runs.
    std::vector<uint32_t> files;
    for (int32_t i = 0; i < ids->GetCount(); ++i)
        files.push_back(ids->GetAt(i)->GetDWord());
    for (uint32_t file : files)
        if (file != 0)
            remove(file, administrator);
}
