// HDBNotificationCommand: the command object "DBNotification", through
// which the pages edit a database's notification conditions and reminder
// settings (a working copy in the editor's drafts, then the stored lists),
// preview the mail a condition sends, and show a user his notices of a
// database. The database is the request's "DID"; every method that reads
// or changes conditions needs that database's design right, and those that
// change the stored lists need a form post as well.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBNotificationCommand : public HCommandBase {
public:
    ~HDBNotificationCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* MakeDraft(HArgs& args);
    const HValue* AddAddress(HArgs& args);
    const HValue* AddInternalUser(HArgs& args);
    const HValue* AddInternalUserField(HArgs& args);
    const HValue* AddMailUser(HArgs& args);
    const HValue* RemoveInternalUser(HArgs& args);
    const HValue* RemoveAddress(HArgs& args);
    const HValue* AddField(HArgs& args);
    const HValue* RemoveField(HArgs& args);
    const HValue* GetQuery(HArgs& args);
    const HValue* AddCondition(HArgs& args);
    const HValue* ModifyCondition(HArgs& args);
    const HValue* DeleteCondition(HArgs& args);
    const HValue* CopyCondition(HArgs& args);
    const HValue* CheckConditionName(HArgs& args);
    const HValue* PreviewSubject(HArgs& args);
    const HValue* PreviewMail(HArgs& args);
    const HValue* PreviewEvent(HArgs& args);
    const HValue* PreviewURL(HArgs& args);
    const HValue* PreviewComment(HArgs& args);
    const HValue* GetDBNotifyList(HArgs& args);
    const HValue* ParseDBNotifySubject(HArgs& args);
    const HValue* GetStringDBField(HArgs& args);
};
