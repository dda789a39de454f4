// Registration of the mail application's stored classes (see MailClasses.h).
#include "QVObject/mail/MailClasses.h"

#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HMailDWordRelation.h"
#include "QVObject/mail/HSentMail.h"
#include "objects/model/HObjectRegistry.h"

void RegisterMailClasses()
{
    static const HObjectRegister<HMail> mail;
    static const HObjectRegister<HSentMail> sent;
    static const HObjectRegister<HMailDWordRelation> index;
}
