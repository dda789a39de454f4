// The request's parameters as a form object (see RequestForm.h).
#include "QV/command/RequestForm.h"

#include "QV/command/HCommandBase.h"

const HValue* HRequestForm::GetProperty(const char* name)
{
    return &RequestParameter(name);
}
