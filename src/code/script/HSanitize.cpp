// Escaping request parameters in place (see HSanitize.h). Only text values
// change: numbers and dates cannot carry markup. "&" goes first so that the
// references the later steps insert stay intact.
#include "script/HSanitize.h"

#include "objects/model/HArgs.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/ScriptObjectSupport.h"
#include "script/TextEscapes.h"

const HValue* HSanitize::Call(const char* method, HArgs& args)
{
    if (!IsMethod(method, "EscapeParameters"))
        return NoResult();
    HProperties& parameters = GetScriptHost().GetRequestParameters();
    for (int32_t i = 0; i < args.GetCount(); ++i) {
        HProperty* parameter = parameters.Find(ArgumentText(args, i).GetText());
        if (!parameter || parameter->GetValue().GetTag() != HValue::kString)
            continue;
        HBasicString<> escaped;
        EscapeHtml(HBasicString<>(parameter->GetValue().GetText()), escaped);
        parameter->GetValue().SetString(escaped);
    }
    return NoResult();
}
