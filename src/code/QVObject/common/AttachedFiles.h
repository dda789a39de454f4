// AttachedFiles: the attached-file locations that every application keeps
// below the file folder (application folder, object id, then a sub id when
// not 0), copied, moved and removed through the request's file actions so
// that the files change only once the stores have committed.
#pragma once

#include <cstdint>

class HFileActions;

// Queues the move (move set) or the copy of application/id/subId to
// targetApplication (application when null or empty)/targetId/targetSubId.
// The queue's own checks throw (a source that is missing, 10302; a target
// that does not open, 202 or 203). False, nothing queued, when either
// location cannot be built: an id of 0, a missing or unsafe folder name.
bool CopyAttachedFile(HFileActions& actions, const char* application, uint32_t id, uint32_t subId,
                      const char* targetApplication, uint32_t targetId, uint32_t targetSubId, bool move);
// Queues the removal of application/id/subId; false, nothing queued, when
// the application is missing or unsafe or the id is 0.
bool RemoveAttachedFile(HFileActions& actions, const char* application, uint32_t id, uint32_t subId);
