// The bookkeeping around record comments: whether comments are on and who
// may read and write them ("RecordCommentConfig" of the inner object, its
// "Access" granting 1 read and 2 write), writing a comment (the checks
// before HDBRecordCommentEditor runs), deleting one (its author or the
// database's designer), the files attached to comments, the mentioned
// users, and the index of records by their latest comment time. Changes of
// the settings need the database's design right, rights changes also a
// posted form (DBDesignRight.h, FormPost.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBBaseAccess;
class HInternalAlertData;
class HObject;
class HProperties;
class HUploadedFile;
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
// Read and write for every "UID" argument: an id, or "All", "User" or
// "Guest".
void AddCommentAccessUsers(uint32_t did, const HProperties& arguments);
void DeleteCommentAccess(uint32_t did, const char* target);
void SetCommentAccessLevel(uint32_t did, const char* target, bool read, bool write);

// The simple-reply settings of the request on the configuration; needs
// the design right.
void SetCommentSimpleReply(uint32_t did, const HProperties& parameters);

// A comment by the logged-in user on the record; its id. HServerException
// 10204 when it holds no text, draft file or upload; HQVException 13739
// when comments are off, 13736 when the user may not write comments,
// 13722 when he may not read the record; 13984 for a mentioned id that is
// no user, 13983 when a mentioned user may not read the record or the
// comments (their ids then go to the request parameter "ErrorUID"). A
// refusal writes nothing. With notify the comment notification goes out.
uint32_t AddRecordComment(uint32_t did, int32_t number, const std::string& text, const HProperties& parameters,
                          const std::vector<uint32_t>& mentioned, bool skipActivity, uint32_t replyTo,
                          HUploadedFile* upload = nullptr, bool notify = true);
// The record form's comment (its text, draft files "File" and mentions
// "TUID"), written as the record editor saves the record, whose own right
// on the record it checked; 0 when the form holds no comment.
uint32_t AddFormRecordComment(uint32_t did, int32_t number, const std::string& text, const HProperties& parameters);
// The draft files "File" of the parameters (else the upload) as the
// comment's new "AttachFiles", their files queued to their places below
// GetCommentFilePath: moved (a batch entry copies them and keeps the
// drafts). HQVException 14906 for a file over the attachment size limit,
// HServerException 501 for a draft file the user does not have.
void SaveCommentAttachments(uint32_t did, const HProperties& parameters, HObject* comment, HUploadedFile* upload);
// The draft file ids "File" of the parameters.
std::vector<uint32_t> CommentDraftFileIDs(const HProperties& parameters);

// The comment of that number (its id in the record's list), or null.
HObject* FindRecordComment(HObject* inner, int32_t recordNumber, uint32_t commentNumber);
// HQVException 13739 when comments are off, HServerException 501 for no
// such comment, HQVException 13738 unless the logged-in user wrote it or
// designs the database. Its attached files go after the commit.
void DeleteRecordComment(uint32_t did, int32_t recordNumber, uint32_t commentNumber);

// "<file folder>/DB/<did>/Comment/<attachment id>"; empty when a part is
// missing or the path is not safe.
std::string GetCommentFilePath(uint32_t did, uint32_t attachmentID);
// The path of the attachment when a comment of a record of the database
// lists it and the logged-in user may read the record and its comments;
// empty otherwise, so that ids alone reach no other comment's file.
std::string FindReadableCommentFile(uint32_t did, uint32_t attachmentID);
// Queues the removal of every attached file of the comment.
void RemoveCommentAttachments(uint32_t did, HObject* comment);

// The comment's "Mention": each id that names a user, with his name now;
// those users' mention notices are queued under DBCommentAlertKey and they
// move to the front of the writer's mention history.
void AddCommentMentions(uint32_t did, int32_t number, HObject* comment, const std::vector<uint32_t>& userIDs);
// "c-<did>-<record number>-<comment number>": the item id of a comment's
// mention notices.
std::string DBCommentAlertKey(uint32_t did, int32_t number, int32_t commentNumber);
// The mention notice of the record's comment.
bool FillDBCommentAlert(HInternalAlertData& alert, uint32_t did, int32_t number, HObject* comment);

HObject* GetCommentTimeIndex(HObject* inner);
bool HasCommentTimeIndex(HObject* inner);
// The record under the time in the index (moved from its old time) and
// "LatestCommentTime" := time; HServerException 101 when refused.
void UpdateCommentTimeIndex(HObject* inner, HObject* record, const HValue& time);

// Lets the record editor store the form's comment and its deletion take the comments' files with it.
void BindRecordCommentHooks();
