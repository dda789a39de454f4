// XML-RPC documents come from outside: any bytes give a message or one of the
// reader's or tokenizer's codes, with nothing leaked either way; every value
// of an accepted message has its script surface, and its containers walk
// through exactly their items.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "script/HXmlRpcEventHandler.h"

namespace {

void Walk(HXmlRpcValue& value, int depth)
{
    FUZZ_CHECK(depth <= static_cast<int>(HXmlRpcEventHandler::kMaxDepth));
    value.GetProperty("Type");
    value.GetProperty("ScalarValue");
    value.GetProperty("Name");
    HArgs first;
    first.Add(HValue().SetInt(0));
    if (value.GetKind() != HXmlRpcValue::kArray || value.GetCount() > 0)
        value.Call("GetValue", first);
    if (value.GetCount() == 0)
        return;
    int32_t seen = 0;
    for (HIterator* it = value.GetIterator(); it->HasNext(); ++seen)
        Walk(*static_cast<HXmlRpcValue*>(it->GetNext()), depth + 1);
    FUZZ_CHECK(seen == value.GetCount());
}

bool IsReaderCode(int code)
{
    return (code >= 11003 && code <= 11014) || (code >= 11051 && code <= 11055);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto copy = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(copy.get(), data, size);
    try {
        std::unique_ptr<HXmlRpcMessage> message = ReadXmlRpcText(copy.get(), static_cast<int32_t>(size));
        if (!message)
            return 0;
        for (int32_t i = 0; i < message->GetParamCount(); ++i)
            Walk(*message->GetParam(i), 1);
    } catch (const HServerException& e) {
        FUZZ_CHECK(IsReaderCode(e.GetCode()));
    }
    return 0;
}
