// HXmlRpcMessage: a method name with its parameter values in order, as the
// XML-RPC reader makes it from a methodCall or methodResponse (a fault's
// value is its only parameter). It owns its values; page templates read it
// through "Method", "IsEmpty" and "GetParam" and walk its parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/HXmlRpcValue.h"

class HXmlRpcMessage : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override;
    const HValue* GetProperty(const char* name) override;
    // "GetParam" with a 0-based index: the parameter as an object value
    // (a null object outside the list); the null value without argument.
    const HValue* Call(const char* method, HArgs& args) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_params.size()); }
    HIterator* GetIterator() override;
    int HasNext() override { return m_position < m_params.size(); }
    // Past the last parameter: HInvalidArgumentException.
    HObject* GetNext() override;

    HBasicString<> m_methodName;
    HBasicString<> m_version;
    HBasicString<> m_encoding;

    void AddParam(std::unique_ptr<HXmlRpcValue> value) { m_params.push_back(std::move(value)); }
    HXmlRpcValue* GetParam(int32_t index) const
    {
        return index >= 0 && index < GetParamCount() ? m_params[index].get() : nullptr;
    }
    int32_t GetParamCount() const { return static_cast<int32_t>(m_params.size()); }

private:
    std::vector<std::unique_ptr<HXmlRpcValue>> m_params;
    size_t m_position = 0;
    HValue m_result;
};
