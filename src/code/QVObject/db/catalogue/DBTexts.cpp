// Settings page texts (see DBTexts.h).
#include "QVObject/db/catalogue/DBTexts.h"

HBasicString<> StripFieldRefMarks(const char* text)
{
    HBasicString<> result(text ? text : "");
    result.Replace("%", "");
    result.Replace("F", "");
    return result;
}

const char* GetPasswordPlaceholder(const char* password)
{
    const bool even = password && *password && (static_cast<unsigned char>(*password) % 2) == 0;
    return even ? "---------------" : "***************";
}
