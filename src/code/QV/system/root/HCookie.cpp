// The script view of the request's cookies (see HCookie.h).
#include "QV/system/root/HCookie.h"

#include "QV/server/Cookies.h"
#include "QV/server/HServer.h"

const HValue* HCookie::GetProperty(const char* name)
{
    HBasicString<> value;
    GetCookie(name, value);
    m_result.Parse(value.GetText(), value.GetLength());
    return &m_result;
}

int HCookie::SetProperty(const char* name, const HValue& value)
{
    if (!dynamic_cast<HServer&>(*GetServer()).IsHeaderWritten())
        SetCookie(name, value.GetString(), 0, nullptr, nullptr, false);
    return 1;
}
