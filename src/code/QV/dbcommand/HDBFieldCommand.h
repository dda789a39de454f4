// HDBFieldCommand: the command object "Field", the field settings pages'
// and record input pages' door to a database's fields: the definition
// draft, adding, changing, copying and deleting fields, their access
// rights, and the inputs, lookup buttons and relation links of the record
// form. Changes run through the field logic, which checks the design right;
// every change also needs a form post of the session.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBFieldCommand : public HCommandBase {
public:
    ~HDBFieldCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* UpdateDraft(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* AddFromRelationWizard(HArgs& args);
    const HValue* ViewNumber(HArgs& args);
    const HValue* ViewInputField(HArgs& args);
    const HValue* ViewLookupButton(HArgs& args);
    const HValue* ViewLookupLink(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    const HValue* ViewFieldIterator(HArgs& args);
    const HValue* EnableTimeCalcOperation(HArgs& args);
    const HValue* TimeCalcResultType(HArgs& args);
    const HValue* ContainsMenu(HArgs& args);
    const HValue* ContainsUserMenu(HArgs& args);
    const HValue* Copy(HArgs& args);
    const HValue* GetDateSpanYear(HArgs& args);
    const HValue* GetDateSpanMonth(HArgs& args);
    const HValue* GetDateSpanDay(HArgs& args);
    const HValue* IsUserValid(HArgs& args);
    const HValue* CutFieldPrefix(HArgs& args);
};
