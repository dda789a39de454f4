// The properties the pages read of the server.
#include "QV/HPageSystemObject.h"

#include "QV/HServer.h"
#include "TXTools/ZeroTerminatedText.h"

const HValue* HPageSystemObject::GetProperty(const char* name)
{
    if (StrICmp(name, "ErrorLine") == 0)
        return &m_answer.SetInt(m_server.GetErrorLine());
    return &HValue::GetNullValue();
}
