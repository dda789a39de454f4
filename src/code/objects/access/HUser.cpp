// The user's computed mail account name.
#include "objects/access/HUser.h"

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"

// Derives MailAccount from the stored Mail on each read and passes other names to HTarget.
const HValue* HUser::GetProperty(const char* name)
{
    if (StrICmp(name, "MailAccount") != 0)
        return HTarget::GetProperty(name);
    const HValue* mail = HTarget::GetProperty("Mail");
    const char* text = mail->GetString();
    const char* at = std::strchr(text, '@');
    // For "ab@c" the difference is 2, so the text is "ab".
    return at ? GetSharedStringValue(text, static_cast<int>(at - text)) : mail;
}
