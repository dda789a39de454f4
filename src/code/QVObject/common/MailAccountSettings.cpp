// The mail settings' switches (see MailAccountSettings.h), read without
// making the settings objects, so that a read changes no store.
#include "QVObject/common/MailAccountSettings.h"

#include "TXTools/HValue.h"
#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/ObjectLookup.h"

bool CanModifyMailAccount()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* mail = config ? config->GetObject("Mail") : nullptr;
    return !mail || mail->GetProperty("DenyModifyAccount")->GetInt() == 0;
}
