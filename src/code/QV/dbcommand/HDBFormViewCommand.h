// HDBFormViewCommand: the command object "FormView", through which the
// database pages choose the layout a record page uses and edit form views:
// their fields, dividers and record-information items, cell formats,
// condition formats and access. The form-view logic checks the design
// right of every change; the command adds the form-key check.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBFormViewCommand : public HCommandBase {
public:
    ~HDBFormViewCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    // (form view id or "all", column): null for older browsers and where
    // nothing decides.
    const HValue* IsNoWrapValue(HArgs& args);
    const HValue* IsNoWrapFieldName(HArgs& args);
    // (record, column, form view): the value cell's class.
    const HValue* GetTagClassName(HArgs& args);
    // (form view id or "all"): the form view to use, or "all".
    const HValue* CheckFieldLayoutID(HArgs& args);
    // The record pages' style rules of one column, written to the page.
    const HValue* RecordViewCSS(HArgs& args);
    const HValue* RecordViewPrintCSS(HArgs& args);
    const HValue* RecordEditCSS(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* SetName(HArgs& args);
    const HValue* MaxCellSize(HArgs& args);
    const HValue* IsRightmostField(HArgs& args);
    const HValue* AddField(HArgs& args);
    const HValue* RemoveField(HArgs& args);
    const HValue* Format(HArgs& args);
    const HValue* AddCondFormat(HArgs& args);
    const HValue* ModifyCondFormat(HArgs& args);
    const HValue* DeleteCondFormat(HArgs& args);
    const HValue* CopyCondFormat(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    const HValue* SetFormatsFlag(HArgs& args);
    const HValue* SetFormats(HArgs& args);
    const HValue* SetDivider(HArgs& args);
};
