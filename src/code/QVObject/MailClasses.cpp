// Registration of the mail application's stored classes (see MailClasses.h).
#include "QVObject/MailClasses.h"

#include "QVObject/HMail.h"
#include "objects/HObjectRegistry.h"

void RegisterMailClasses()
{
    static const HObjectRegister<HMail> mail;
}
