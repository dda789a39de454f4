// HDBRecordCommentEditor: adds one comment to a record or deletes one, and
// keeps in step what hangs on comments: the record's numbering
// ("NextCommentNumber", the first comment being 1) and its relation
// "CommentNumbers" (number -> comment), the mentions, the attached files,
// the database's "CommentTimeIndex" with the record's "LatestCommentTime",
// and the comment's task activity, and writes the operation-log line. It
// checks no right: the comment logic (DBRecordCommentLogic.h) does before
// it calls the editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HProperties;
class HUploadedFile;

// The comment notification mails, a service above the database layer,
// bound by the program; unbound, none is sent.
struct HDBRecordCommentHooks {
    // A comment added (deleted off) or deleted (deleted on; the comment id
    // is then the record's newest remaining comment, 0 for none).
    void (*notifyCommentAdded)(uint32_t did, int32_t number, uint32_t commentID, bool deleted,
                               const std::vector<uint32_t>& mentioned) = nullptr;
};

HDBRecordCommentHooks& GetDBRecordCommentHooks();

class HDBRecordCommentEditor {
public:
    HDBRecordCommentEditor(uint32_t did, int32_t number) : m_did(did), m_number(number) {}
    virtual ~HDBRecordCommentEditor() = default;

    // The new comment's id. HServerException 501 for no such record. The
    // draft files "File" of the parameters (else the upload) are attached;
    // without skipActivity a "Comment" activity is logged for the task list.
    // The mentioned users are told through the notification list; with
    // notify the comment notification goes out.
    virtual uint32_t AddComment(const std::string& text, const HProperties& parameters, bool skipActivity,
                                uint32_t replyTo, const std::vector<uint32_t>& mentioned,
                                HUploadedFile* upload = nullptr, bool notify = false);
    // HServerException 501 for no such record, comment list or comment;
    // nothing has changed then. Its files go after the commit, its mention
    // notices are withdrawn, and the comment notification tells of it.
    virtual void DeleteComment(uint32_t commentID);

private:
    uint32_t m_did;
    int32_t m_number;
};
