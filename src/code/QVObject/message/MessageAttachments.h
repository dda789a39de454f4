// The attachments of a new message or bulletin thread and the removal of
// the attachments an edit request names. New files are kept in the hidden
// cabinet folder with rights built from the message's stored participants
// (its creator full, its receivers reading); files named for removal must
// belong to the message being changed, by a user who may change it.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/MessageFollowHooks.h"

class HObject;

// The creator and every receiver read, the given user has full rights.
CabinetFileSource ParticipantFileAccess(HObject* message, uint32_t fullUser, const char* group);
// The file kept in the hidden cabinet folder: its id, 0 when not kept.
uint32_t KeepCabinetFile(const CabinetFileSource& source);
// The login user's draft entries of the ids, all looked up before any is
// used: HServerException 501 for an id that is not one of them.
std::vector<HObject*> FindDraftEntries(const std::vector<uint32_t>& ids);
// HQVException 14906 when one entry's file is larger than the hidden
// folders' limit.
void CheckDraftSizes(const std::vector<HObject*>& entries);
// Keeps each draft's stored file, appends its id to the owner's "FileIDs"
// and empties the entry ("FileName", "Size", "TimeStamp",
// "ExifOrientation"), which stays in the list. An entry whose file the
// cabinet did not keep stays as it was.
void KeepDraftFiles(HObject* owner, const std::vector<HObject*>& entries, CabinetFileSource source);

// Without uploads the login user's draft files (HQVException 14906 when one
// is larger than the hidden folders' limit, checked before any is taken;
// the draft lookup's 501 for one that is not the user's); with uploads only
// those. Each file's id is appended to "FileIDs". folder: the thread's box
// folder, null for the hidden folder of private messages.
void AddMessageAttachments(HObject* message, const std::vector<uint32_t>& draftIDs,
                           const std::vector<FollowUpload>& uploads, const char* group, HObject* folder);
// "DeleteFiles" ids: entries of the older collection "Files" (their
// attached-file folder queued for removal); "DeleteFileIDs" ids: cabinet
// files of "FileIDs" in a hidden folder. Ids the message does not hold are
// passed over. HServerException 10102 for a guest, 10103 for a user who may
// not change the message (its creator, a receiver who may edit it (see
// MayEditMessage), and for bulletin threads the administrator may).
void RemoveNamedFiles(HObject* message, bool isPrivate, const std::vector<uint32_t>& deleteFiles,
                      const std::vector<uint32_t>& deleteFileIDs);
