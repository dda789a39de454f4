// The files that hang on messages, bulletin threads and their follows:
// cabinet files named by "FileIDs" (kept in hidden cabinet folders) and
// the attached-file folders of older releases, named by the application
// ("Message" or "Forum") and an object id under the files folder. Both are
// removed only after the stores are committed: the cabinet through its
// hook, the folders through the request's file actions.
#pragma once

#include <cstdint>

class HObject;

// "Message" for private messages, "Forum" for bulletin threads.
const char* AttachedFileApplication(bool isPrivate);
// Queues the removal of <files folder>/<application>/<id>; nothing for id 0.
void QueueAttachedFolderRemoval(const char* application, uint32_t id);
// Removes every cabinet file of the object's "FileIDs" that lies in a
// hidden folder.
void RemoveHiddenCabinetFiles(HObject* object, bool administrator);
