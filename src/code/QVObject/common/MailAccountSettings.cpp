// The mail settings' switches (see MailAccountSettings.h), read without
// making the settings objects, so that a read changes no store.
#include "QVObject/common/MailAccountSettings.h"

#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

bool CanModifyMailAccount()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* mail = config ? config->GetObject("Mail") : nullptr;
    return !mail || mail->GetProperty("DenyModifyAccount")->GetInt() == 0;
}
