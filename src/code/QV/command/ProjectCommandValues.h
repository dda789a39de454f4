// The request values the project command's methods read.
#pragma once

#include "QV/command/HCommandBase.h"
#include "TXTools/values/HDate.h"

class HFileItem;

namespace ProjectCommandValues {

// The text of the request parameter, copied.
inline HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

// The first file the request uploaded, or null.
HFileItem* FirstUpload();

// The page's value of the name as a date; the none date when it is none.
HDate PageDate(const char* name);

} // namespace ProjectCommandValues
