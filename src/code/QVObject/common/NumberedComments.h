// NumberedComments: the comment thread that reports and project documents
// keep: "Comments" (class "List", newest first), each comment numbered once
// within its owner, so that a number that names it in a notice is never
// given twice ("MaxCommentNum", and the relation "CommentNumbers" from the
// number to the comment, class "DWordRelation" with the owner's reverse
// name), the users a comment mentions, the reactions to a comment or its
// owner, and the text a reaction notice quotes of a comment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HCollection;
class HInternalAlertData;
class HObject;

// What numbering does with an entry that "CommentNumbers" already holds for
// the number being given (only damaged data has one).
enum class HNumberClash { kReplace, kKeep };

HCollection* GetCommentList(HObject* owner);
HObject* GetCommentNumbers(HObject* owner, const char* reverseName);
// The comments from the newest get the numbers n, n-1, ... 1, each mapped;
// "MaxCommentNum" = n.
void RenumberComments(HObject* owner, const char* reverseName, HNumberClash clash);
// A new comment (class "Object") first in "Comments" with the next number;
// an owner from before numbering gets its comments numbered first.
HObject* AddNumberedComment(HObject* owner, const char* reverseName, HNumberClash clash);
// The comment's "Contents", else the "FileName" of its first attachment.
std::string QuotedCommentText(HObject* comment);

// The users of the system among the ids become the comment's "Mention":
// "Users" in the order given, "Names" each one's name at the time. The ids
// taken.
std::vector<uint32_t> RecordCommentMentions(HObject* comment, const std::vector<uint32_t>& ids);
// The mentions recorded as above and handed to the notification queue: the
// event that fill makes (none queued when it answers false), then the taken
// users' mention history. Nothing for no ids.
void QueueCommentMentions(HObject* comment, const std::vector<uint32_t>& ids,
                          const std::function<bool(HInternalAlertData&)>& fill);
// The queued mention notices of the comment's mentioned users, filed under
// the item id, withdrawn.
void WithdrawCommentMentions(HObject* comment, const std::string& itemId);

// A user's reaction to the target: "SimpleReplyUsers" in the order of the
// first reactions, "SimpleReplyValues" each user's current mark. With
// cancel the user's reaction goes.
struct HReactionChange {
    bool first = false;     // the user had no reaction before
    bool noneLeft = false;  // after a cancel nobody reacts any more
    std::vector<uint32_t> users;
};
HReactionChange SetReaction(HObject* target, uint32_t userID, const char* mark, bool cancel);
