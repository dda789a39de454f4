// The bookkeeping around record comments: whether comments are on and who
// may read and write them ("RecordCommentConfig" of the inner object, its
// "Access" granting 1 read and 2 write), deleting a comment (its author or
// the database's designer), the files attached to comments, the mentioned
// users, and the index of records by their latest comment time. Changes of
// the settings need the database's design right, rights changes also a
// posted form (DBDesignRight.h, FormPost.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBBaseAccess;
class HObject;
class HProperties;
class HValue;

// Made when missing.
HObject* GetRecordCommentConfig(uint32_t did);
bool IsRecordCommentEnabled(HObject* inner);
// HServerException 501 when the database has no configuration.
bool IsRecordCommentReadable(HObject* inner);
void ToggleRecordComments(uint32_t did);

// The configuration's "Access" (made granting everybody 3; a stale one
// loses its entries first): 3 with write, 1 with read, else 0, for "All",
// "User", "Guest" or a user or group id.
void SetCommentAccessEntry(HObject* config, const char* target, bool read, bool write);
// Read and write for every "UID" argument.
void AddCommentAccessUsers(uint32_t did, const HProperties& arguments);
void DeleteCommentAccess(uint32_t did, const char* target);
void SetCommentAccessLevel(uint32_t did, const char* target, bool read, bool write);

// The comment of that number (its id in the record's list), or null.
HObject* FindRecordComment(HObject* inner, int32_t recordNumber, uint32_t commentNumber);
// HQVException 13739 when comments are off, HServerException 501 for no
// such comment, HQVException 13738 unless the logged-in user wrote it or
// designs the database. Its attached files go after the commit.
void DeleteRecordComment(uint32_t did, int32_t recordNumber, uint32_t commentNumber);

// "<file folder>/DB/<did>/Comment/<attachment id>"; empty when a part is
// missing or the path is not safe.
std::string GetCommentFilePath(uint32_t did, uint32_t attachmentID);
// Queues the removal of every attached file of the comment.
void RemoveCommentAttachments(uint32_t did, HObject* comment);

// The comment's "Mention": each id that names a user, with his name now.
void AddCommentMentions(uint32_t did, HObject* comment, const std::vector<uint32_t>& userIDs);

HObject* GetCommentTimeIndex(HObject* inner);
bool HasCommentTimeIndex(HObject* inner);
// The record under the time in the index (moved from its old time) and
// "LatestCommentTime" := time; HServerException 101 when refused.
void UpdateCommentTimeIndex(HObject* inner, HObject* record, const HValue& time);

// Lets the record editor's deletion take the comments' files with it.
void BindRecordCommentHooks();
