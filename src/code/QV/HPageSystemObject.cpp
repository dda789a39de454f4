// The properties, root objects and methods the pages reach of the server.
#include "QV/HPageSystemObject.h"

#include "QV/HServer.h"
#include "TXTools/ZeroTerminatedText.h"

const HValue* HPageSystemObject::GetProperty(const char* name)
{
    if (StrICmp(name, "ErrorLine") == 0)
        return &m_answer.SetInt(m_server.GetErrorLine());
    return &HValue::GetNullValue();
}

HObject* HPageSystemObject::GetObject(const char* name)
{
    if (StrICmp(name, "Command") == 0)
        return &m_command;
    if (StrICmp(name, "MIME") == 0)
        return &m_mime;
    if (StrICmp(name, "Sanitize") == 0)
        return &m_sanitize;
    return nullptr;
}

const HValue* HPageSystemObject::Call(const char* method, HArgs&)
{
    if (StrICmp(method, "CreateRegex") != 0)
        return &HValue::GetNullValue();
    m_regexes.push_back(std::make_unique<HRegexObject>());
    return &m_answer.SetObject(m_regexes.back().get());
}
