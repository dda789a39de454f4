// HDBRecordCommentCommand: the command object "RecordComment", which adds
// and deletes the comments of a database's records and edits the
// database's comment settings: comments on or off, who may read and write
// them, and the simple-reply settings. The comment logic
// (QVObject/db/comments) checks the rights; changes of the settings also
// need a posted form with the session's key.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBRecordCommentCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* AddComment(HArgs& args);
    const HValue* DeleteComment(HArgs& args);
    const HValue* ChangeValid(HArgs& args);
    const HValue* SetSimpleReply(HArgs& args);
    const HValue* AddAccess(HArgs& args);
    const HValue* DeleteAccess(HArgs& args);
    const HValue* SetAccessLevel(HArgs& args);
    // 0 for success, else the failure's code (1 for one without a code):
    // the mobile client reads the number, never an error page.
    const HValue* AddCommentFromTarvexBrowser(HArgs& args);
};
