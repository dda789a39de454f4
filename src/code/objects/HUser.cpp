// The user's computed mail account name.
#include "objects/HUser.h"

#include <cstring>

#include "TXTools/ZeroTerminatedText.h"
#include "objects/SharedValues.h"

// Computes MailAccount, in any letter case, as the part of Mail before the first @, or all of Mail
// without one; other names go to HTarget.
const HValue* HUser::GetProperty(const char* name)
{
    if (StrICmp(name, "MailAccount") != 0)
        return HTarget::GetProperty(name);
    const HValue* mail = HTarget::GetProperty("Mail");
    const char* text = mail->GetString();
    const char* at = std::strchr(text, '@');
    return at ? GetSharedStringValue(text, static_cast<int>(at - text)) : mail;
}
