// The comments of project documents ("Comments", newest first), each with
// a number that is never given twice in its document ("MaxCommentNum",
// "CommentNumbers"), files taken from the writer's upload drafts, mentions
// of users, and the reactions to a document or one of its comments. The
// mentions and reactions reach the other users through the notification
// queue's hooks, under the item ids "p-<pid>-<document>-<comment number>"
// (mentions) and "p-<pid>-<document>" (reactions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

class HInternalAlertData;
class HObject;

namespace HProjectLogic {

// The acting user's comment (the right to change the project); its id.
// Empty text and no file ids: the bare code 14804. 501 for a missing
// document, HQVException 13984 for a mentioned id that is no user, 13983
// (each noted as "ErrorUID") for mentioned users who may not see the
// project, the upload drafts' errors as AttachDraftFiles. Every check
// comes before the first write.
uint32_t AddComment(uint32_t pid, uint32_t docID, const char* text, const char* group, uint32_t reply,
                    const std::vector<uint32_t>& mentionIDs, const std::vector<uint32_t>& fileIDs);
// The comment goes with its mentions and files (501 when the document or
// comment is missing; RequireAuthorOrManager). The notified users' marks of
// the document go back to the newest remaining comment, or the document's
// creation.
void DeleteComment(uint32_t pid, uint32_t docID, uint32_t commentID);
// The acting user's reaction to the document (commentID 0) or its comment,
// or with cancel its withdrawal. 10102 for a guest, HQVException 16206 for
// a user who does not take part, 16207 for a finished project,
// HServerException 10103 when reactions are off, 10201 for a value that is
// no mark. A missing document or comment does nothing.
void SimpleReply(uint32_t pid, uint32_t docID, uint32_t commentID, const char* value, bool cancel);

// The document's "CommentNumbers" (number to comment), made when missing.
HObject* GetCommentNumbers(HObject* document);
// The comments from the newest get the numbers n, n-1, ... 1;
// "MaxCommentNum" = n.
void RenumberComments(HObject* document);
bool IsMentioned(HObject* comment, uint32_t userID);
// A comment later than time mentions the user; false when the acting user
// may not read the project.
bool HasMentionSince(uint32_t pid, uint32_t docID, uint32_t userID, const HValue& time);

std::string ProjectCommentItemId(uint32_t pid, uint32_t docID, uint32_t commentNumber);
std::string ProjectReactionItemId(uint32_t pid, uint32_t docID);
// The mention event of the comment: its item id and object id, and, while
// the project's entry exists, the project's name, the comment's writer,
// time and cleaned text and the document's name as the last line. False,
// the event untouched, without the project, the document or the comment.
bool SetProjectAlertId(HInternalAlertData& event, uint32_t pid, uint32_t docID, uint32_t objectID,
                       HObject* comment);

} // namespace HProjectLogic
