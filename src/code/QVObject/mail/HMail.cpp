// The stored received mail (see HMail.h).
#include "QVObject/mail/HMail.h"

void HMail::SetCharSetFromCore(const HMailCore& core)
{
    if (!core.charset.IsEmpty()) {
        SetProperty("CharSet", core.charset);
    }
    if (core.convertFailure != 0) {
        SetProperty("ConvertFailure", 1);
    }
}
