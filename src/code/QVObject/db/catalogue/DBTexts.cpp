// Settings page texts (see DBTexts.h).
#include "QVObject/db/catalogue/DBTexts.h"

HBasicString<> StripFieldRefMarks(const char* text)
{
    HBasicString<> result(text ? text : "");
    result.Replace("%", "");
    result.Replace("F", "");
    return result;
}

const char* GetPasswordPlaceholder(const char*)
{
    // One text for every password, so that a page tells nothing of it.
    return "***************";
}
