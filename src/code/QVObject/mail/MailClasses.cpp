// Registration of the mail application's stored classes (see MailClasses.h).
#include "QVObject/mail/MailClasses.h"

#include "QVObject/mail/HMail.h"
#include "objects/HObjectRegistry.h"

void RegisterMailClasses()
{
    static const HObjectRegister<HMail> mail;
}
