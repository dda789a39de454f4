// HSampleDataCommand: the command object "SampleData" of the set-up pages
// that fill a new installation with sample data: the templates of six
// applications and the sample workflow forms imported from uploaded CSV
// files, the templates turned into data, the organisation's name and first
// user set, and the samples removed again. Every method is the
// administrator's from a posted form, checked before any file is read.
#pragma once

#include "QV/command/HCommandBase.h"

class HSampleDataCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Convert(HArgs& args);
    const HValue* SetUserData(HArgs& args);
    // The sample imports: null; HServerException 501 without the main store,
    // the plain integer 20000 when any row was rejected (the rejected rows
    // are in "Errors").
    const HValue* ImportCalendar(HArgs& args);
    const HValue* ImportMail(HArgs& args);
    const HValue* ImportToDo(HArgs& args);
    const HValue* ImportPrivateMessage(HArgs& args);
    const HValue* ImportPublicMessage(HArgs& args);
    const HValue* ImportUserMemo(HArgs& args);
    // The new form's id; HWorkFlowException 16323 when any row was rejected
    // (nothing of the form is stored then).
    const HValue* ImportWorkFlow(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
};
