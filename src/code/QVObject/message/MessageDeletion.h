// Deleting a private message or a bulletin thread with everything that hangs
// on it: the per-user record of deleted ids, the attached-file folders of
// older releases, the cabinet files in hidden folders (its own and its
// follows'), its status files and, for the distributed store, the deletion
// notice. The Delete* functions serve requests and decide themselves whether
// the login user may; the Remove* ones are for the system's own callers that
// checked already (the administrator's bulk deletion, the final deletion of
// a message that every participant has removed).
#pragma once

#include <cstdint>

class HObject;

// 1 when deleted, 0 when there is no such message. HServerException 10102
// for a guest. A bulletin thread goes only by its creator or the
// administrator; a private message only by its creator or the administrator,
// after the participation rule ("delete") of CheckMessageAccess; anybody
// else gets HServerException 10103 and nothing changes. The administrator
// flag counts only for a session of the administrator.
int DeleteStoreMessage(uint32_t messageID, bool isPrivate, bool administrator);
int DeleteDistributedMessage(int32_t dbid, uint32_t messageID, bool administrator);

// Without any check: 1 when the message left its set, else 0 (nothing of
// the files is touched then).
int RemoveStoreMessage(HObject* message, bool isPrivate, bool administrator);
int RemoveDistributedMessage(HObject* message, bool administrator);
