// HQVLayout: the page layout helpers, the root object "x" of the page
// scripts: dates and times as text and as input fields, the position and
// height of an event in a day view, a user's name with a note, and the
// user's groups as choices. It keeps no state; texts are answered through
// one result value that the next call overwrites.
#pragma once

#include "objects/model/HObject.h"

class HQVLayout : public HObject {
public:
    // Method names compare ignoring ASCII case; an unknown name gives the
    // shared null value. Methods that write to the page answer null.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    using Method = const HValue* (HQVLayout::*)(HArgs&);
    struct MethodEntry {
        const char* name;
        Method method;
    };
    static const MethodEntry kMethods[];

    const HValue* CallGetDefault(HArgs& args);
    const HValue* CallGetTimeString(HArgs& args);
    const HValue* CallGetUserString(HArgs& args);
    const HValue* CallGetSearchString(HArgs& args);
    const HValue* CallOptionGroup(HArgs& args);
    const HValue* CallGetFirstGroupID(HArgs& args);
    const HValue* CallGetTimeTop(HArgs& args);
    const HValue* CallGetTimeHeight(HArgs& args);
    const HValue* CallDateField(HArgs& args);
    const HValue* CallTimeField(HArgs& args);
    const HValue* CallDateValue(HArgs& args);
    const HValue* CallTimeValue(HArgs& args);
    const HValue* CallDateTimeValue(HArgs& args);
    const HValue* CallHtmlEncode(HArgs& args);
    const HValue* CallChangeEntity(HArgs& args);

    // The date and time selects share their argument rule: false when the
    // arguments do not allow a field.
    static bool IsFieldCall(HArgs& args);

    HValue m_result;
};
