// The script methods of the system object over the page output: buffering,
// the XML character filter, the buffer's contents and the page footer. They
// act on the page runner's output sink; without one (no page runner) they
// change nothing.
#include "QV/system/root/HSystem.h"
#include "TXTools/process/HPageOutput.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"
#include "script/HScript.h"
#include "script/HScriptOutputSink.h"

namespace {

constexpr int kBufferReserve = 65536;

HScriptOutputSink* Sink()
{
    return dynamic_cast<HScriptOutputSink*>(&GetPageOutput());
}

} // namespace

const HValue* HSystem::CallSetOutputBuffering(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    GetPageOutput().SetBuffering(args.GetAt(0)->GetInt() != 0, kBufferReserve);
    return &GetTrueValue();
}

const HValue* HSystem::CallIsEnabledOutputBuffering(HArgs&)
{
    HScriptOutputSink* sink = Sink();
    return sink && sink->IsBuffering() ? &GetTrueValue() : &HValue::GetNullValue();
}

const HValue* HSystem::CallSetOutputUTF8(HArgs& args)
{
    if (args.GetCount() > 0)
        GetPageOutput().SetXmlFilter(args.GetAt(0)->GetInt() != 0);
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallFlushOutputBuffer(HArgs&)
{
    GetPageOutput().Flush();
    return &GetTrueValue();
}

const HValue* HSystem::CallClearOutputBuffer(HArgs&)
{
    GetPageOutput().DiscardBuffered();
    return &GetTrueValue();
}

const HValue* HSystem::CallGetOutputContents(HArgs&)
{
    HScriptOutputSink* sink = Sink();
    if (!sink)
        return &Result().SetString("");
    return &Result().SetString(sink->GetContents().GetText(), sink->GetContents().GetLength());
}

const HValue* HSystem::CallHideCopyright(HArgs&)
{
    GetScript().SetFooterDone();
    return &GetTrueValue();
}
