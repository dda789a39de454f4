// The stored sent mail (see HSentMail.h).
#include "QVObject/mail/HSentMail.h"

#include "QVObject/mail/HMail.h"
#include "TXTools/strings/NoCaseText.h"

// Computes three names from stored values and leaves the others to HTarget; "From" is read through
// HTarget directly, and its parts are answered through m_answer, which the next such answer
// overwrites.
const HValue* HSentMail::GetProperty(const char* name)
{
    if (CompareNoCase(name, "SizeKB", -1, -1) == 0)
        return MailSizeKB(this, m_answer);
    const bool displayName = CompareNoCase(name, "FromName", -1, -1) == 0;
    if (displayName || CompareNoCase(name, "FromMail", -1, -1) == 0)
        return &m_answer.SetString(MailFromPart(HTarget::GetProperty("From")->GetString(), displayName));
    return HTarget::GetProperty(name);
}
