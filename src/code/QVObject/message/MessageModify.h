// Editing a private message after it was sent, in the "Message" store and in
// the numbered files of the distributed store alike: one edit (texts, the
// receivers' edit right, reactions, questionnaire, files, contents modifier)
// that both stores run. Only the creator may edit, and a receiver when the
// creator lets receivers edit (or the creator's account is gone); the right
// comes from the stored message, never from the request, and every check
// runs before the message changes.
#pragma once

#include <cstdint>

class HObject;
class HProperties;

struct MessageEdit {
    int32_t time = 0;
    const char* subject = "";
    const char* data = "";
    const char* htmlData = "";
    const char* group = "";
};

// The edit by the login user. The request's "EditableByReceivers" counts
// for the creator only; "DeleteFiles" / "DeleteFileIDs" name files of the
// message to remove, "File" the user's draft files to attach (readable by
// the stored participants), "DeleteQuestions" and "OptionText-N" the
// questionnaire. HServerException 10102 for a guest, HQVException 14817
// for a user who may not edit it, the draft lookup's 501 for a file that is
// not the user's draft, HQVException 14906 for one over the size limit.
void ApplyMessageModification(HObject* message, const HProperties& args, const MessageEdit& edit);
// The edit of a message of the "Message" store, which then moves to the
// front of its users' lists; the message id. HServerException 501 for an
// unknown message.
uint32_t ModifyMessage(const HProperties& args, uint32_t messageID, const MessageEdit& edit);
// The edit of a message of the distributed file dbid, then a change notice
// to its receivers; the message id. HServerException 501 for an unknown
// message, 401 for an unknown file.
uint32_t ModifyDistributedMessage(const HProperties& args, int32_t dbid, uint32_t messageID, const MessageEdit& edit);
// "ContentsMTime", "ContentsModifier", "ContentsMID" and
// "ContentsModifierGroup": who last changed what the message says.
void SetContentsModifier(HObject* message, int32_t time, const char* group);
