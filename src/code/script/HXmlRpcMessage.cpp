// The XML-RPC message (see HXmlRpcMessage.h).
#include "script/HXmlRpcMessage.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"

void* HXmlRpcMessage::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

const HValue* HXmlRpcMessage::GetProperty(const char* name)
{
    if (StrICmp(name, "Method") == 0)
        return &m_result.SetString(m_methodName);
    if (StrICmp(name, "IsEmpty") == 0)
        return &m_result.SetInt(m_params.empty() ? 1 : 0);
    return &HValue::GetNullValue();
}

const HValue* HXmlRpcMessage::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "GetParam") != 0 || args.GetCount() < 1)
        return &HValue::GetNullValue();
    return &m_result.SetObject(GetParam(args.GetAt(0)->GetInt()));
}

HIterator* HXmlRpcMessage::GetIterator()
{
    m_position = 0;
    return this;
}

HObject* HXmlRpcMessage::GetNext()
{
    if (!HasNext())
        HTHROW(HInvalidArgumentException);
    return m_params[m_position++].get();
}
