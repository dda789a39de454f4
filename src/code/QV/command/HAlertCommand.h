// HAlertCommand: the command object "Alert", the signed-in user's
// notification list: the queued notification files applied to the users'
// lists, the user's own notifications read and deleted, and the questions
// about mentions. Everything reaches only the signed-in user's own store.
#pragma once

#include "QV/command/HCommandBase.h"

class HAlertCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Read(HArgs& args);
    const HValue* DeletePersonalAlert(HArgs& args);
    const HValue* DeletePersonalAppAlert(HArgs& args);
    const HValue* GetPrivateAlerts(HArgs& args);
    const HValue* GetPrivateExternalAlerts(HArgs& args);
    const HValue* ConfirmSimpleReply(HArgs& args);
    const HValue* GetMentionByAppName(HArgs& args);
    const HValue* GetMentionByLibraryID(HArgs& args);
    const HValue* ReadMention(HArgs& args);
    const HValue* CountMention(HArgs& args);
    const HValue* IsMention(HArgs& args);
    const HValue* GetMentionNotificationID(HArgs& args);
};
