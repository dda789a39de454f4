// ReportComments: readers' comments on a report ("Comments", newest
// first), each with a number unique within its report that is never given
// twice ("MaxCommentNum", "CommentNumbers"), attached files moved in from
// the writer's draft files, mentions of users, and the simple reply marks
// on a report or one of its comments. A comment tells the subscribers like
// an update; deleting one rolls the report's last activity back.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HReport;

// The acting user's comment on a report he may read; the comment's id.
// Contents and files both empty: the bare code 14804 is thrown. 10102 for
// a guest, 501 for a missing report, 16702 when he may not read it, 13984
// for a mentioned id that is no user, 13983 (each one noted as "ErrorUID")
// for mentioned users who may not read a private report, 501 and 14906 for
// the draft files. Every check comes before anything is written.
uint32_t AddComment(uint32_t reportID, const char* contents, const char* group, uint32_t reply,
                    const std::vector<uint32_t>& mentioned, const std::vector<uint32_t>& fileIDs);
// Deletes the comment (501 when the report, its comments or the comment is
// missing; 10103 unless the acting user wrote it or is the administrator,
// whose deletion of another's comment needs the posted form: 14011)
// with its mentions and files; the subscribers' notification times and the
// report's last activity go back to the newest remaining comment, else to
// the last edit or the creation.
void DeleteComment(uint32_t reportID, uint32_t commentID);
// Sets (or with cancel withdraws) the acting user's mark on the report or,
// with a comment id, on that comment; 1, or 0 when the comment is missing.
// 16702 unless the report exists and is readable, 10103 when simple replies
// are off on it, 10201 for a mark that is none of the marks.
int SimpleReply(uint32_t reportID, uint32_t commentID, const char* mark, bool cancel);

// The comments in list order get the numbers n, n-1, ... 1, each mapped in
// "CommentNumbers"; "MaxCommentNum" = n.
void RenumberComments(HReport* report);
// A new "AttachFiles" list of the comment from the acting user's draft
// files of the ids (501 for one he does not have, 14906 for one above the
// attachment limit); their stored files are queued to move to "Report".
void AttachCommentFiles(HObject* comment, const std::vector<uint32_t>& fileIDs);
// Queues the removal of the stored file of every attachment.
void RemoveCommentFiles(HObject* comment);
// Records the existing users among the ids in the comment's "Mention"
// ("Users", "Names") and queues their mention notices.
void QueueCommentMentions(uint32_t reportID, HObject* comment, const std::vector<uint32_t>& userIDs);
// Withdraws the mention notices of the comment's mentioned users.
void RemoveCommentMentions(uint32_t reportID, HObject* comment);

// Moves the single "FileName" file of comments of older versions into an
// "AttachFiles" list of one entry (its "Size" that of the stored file, 0
// when that is missing), whose move is queued. A file the queue finds
// missing is logged on channel 200 and the walk goes on.
void ConvertFollowAttachFiles();
