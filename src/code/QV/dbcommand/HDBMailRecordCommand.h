// HDBMailRecordCommand: the command object "MailRecord", through which the
// pages set up and run a database's mail-to-record import: the settings
// edited through a draft (a key in argument 0) or straight, their access,
// the admitted senders, receiving, deleting chosen mails on the server and
// the new-mail check. The database is the request's "DID" (argument 0 of
// "DeleteMailRecord"). Drafts and settings need the database's design
// right; every change of a draft or the stored settings, receiving and
// deleting on the server also the session's posted form. The stored POP3 password is
// never shown: "GetCode" answers a fixed placeholder that, posted back,
// keeps it. The logic lives in db/mailimport.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBMailRecordCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The number of records written.
    const HValue* ReceiveMail(HArgs& args);
    const HValue* SetServerConfToDraft(HArgs& args);
    const HValue* SetHeaderConfToDraft(HArgs& args);
    const HValue* SetContentConfToDraft(HArgs& args);
    const HValue* SetAdmitConfToDraft(HArgs& args);
    // The new draft's key.
    const HValue* MakeDraft(HArgs& args);
    const HValue* SetMailRecordConf(HArgs& args);
    const HValue* EditServerConf(HArgs& args);
    const HValue* EditHeaderConf(HArgs& args);
    const HValue* EditAdmitConf(HArgs& args);
    // The placeholder of a stored password; null without settings.
    const HValue* GetCode(HArgs& args);
    const HValue* AddAddress(HArgs& args);
    const HValue* AddUser(HArgs& args);
    const HValue* RemoveAdmitted(HArgs& args);
    // The chosen mails numbered into "RemoveUID1", "RemoveUID2", ...
    const HValue* PreRemoveMail(HArgs& args);
    // The number deleted; null when none was chosen.
    const HValue* RemoveMail(HArgs& args);
    const HValue* DeleteMailRecord(HArgs& args);
    // The waiting mails' number, or -1.
    const HValue* CheckNewMail(HArgs& args);
    const HValue* SetAccess(HArgs& args);
};
