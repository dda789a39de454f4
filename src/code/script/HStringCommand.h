// HStringCommand: the page scripts' library of text functions, reached as
// "String" in the module table. It keeps no state: each method reads its
// arguments and answers the shared script result (ScriptObjectSupport.h).
#pragma once

#include "objects/model/HObject.h"

class HStringCommand : public HObject {
public:
    ~HStringCommand() override = default;
    // An unknown method, or fewer arguments than the method needs, answers
    // the shared empty value.
    const HValue* Call(const char* method, HArgs& args) override;
};

// The key with its first integer conversion ("%d", "%03x", "%ld", ...)
// replaced by number and "%%" by "%"; every other "%" is copied as it is,
// so a key from a template can never read arguments that are not there.
HBasicString<> FormatResourceKey(const char* key, int number);
