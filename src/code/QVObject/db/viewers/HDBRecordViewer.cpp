// The value of a record viewer's column and its cell's answers.
#include "QVObject/db/viewers/HDBRecordViewer.h"

#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptObjectSupport.h"
#include "script/ScriptOutput.h"

// An unknown method name is no error and gives the same empty answer as "View", whose result is
// the output it writes.
const HValue* HDBRecordViewer::Call(const char* method, HArgs& args)
{
    if (IsMethod(method, "View"))
        View(args);
    return NoResult();
}

void HDBRecordViewer::View(HArgs& args)
{
    HObject* record = Argument(args, 0).GetObject();
    if (!record)
        return;
    // Only the number 1 turns plain on, so 2 counts as off. With fewer than three arguments
    // SetPlain is not called and the viewer keeps the setting it has.
    if (args.GetCount() >= 3)
        m_viewer->SetPlain(Argument(args, 2).GetInt() == 1 ? 1 : 0);
    if (Argument(args, 1).IsEmpty()) {
        m_viewer->Write(record);
        // Does nothing in this class. View columns override it to let their column write what
        // follows the value.
        WriteAfterValue(record);
    } else {
        m_viewer->WriteText(record);
    }
}

const HValue* HDBViewRecordViewer::Call(const char* method, HArgs& args)
{
    if (IsMethod(method, "ViewCSSClass")) {
        ViewCSSClass(args);
        return NoResult();
    }
    if (IsMethod(method, "ViewCSSID")) {
        ViewCSSID(args);
        return NoResult();
    }
    // Answers with the address of a shared value, so nothing has to be allocated or freed for the
    // caller.
    if (IsMethod(method, "IsNoWrap"))
        return IsNoWrap() ? &GetTrueValue() : &GetFalseValue();
    if (IsMethod(method, "IsTeleType"))
        return IsTeleType() ? &GetTrueValue() : &GetFalseValue();
    // "View" is handled by the base class, so this call must stay last for a view column to write
    // its value.
    return HDBRecordViewer::Call(method, args);
}

// The names are made of numbers and fixed words only, so they need no
// escaping.
void HDBViewRecordViewer::ViewCSSClass(HArgs& args)
{
    // Anything but an object as argument 0 writes nothing.
    if (HObject* record = Argument(args, 0).GetObject())
        WriteOutput(GetCSSClass(record));
}

void HDBViewRecordViewer::ViewCSSID(HArgs& args)
{
    if (HObject* record = Argument(args, 0).GetObject())
        WriteOutput(GetCSSID(record));
}
