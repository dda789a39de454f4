// HDBFieldFormatCommand: the command object "FieldFormat", through which a
// design page turns a view into a new form view ("RtoF") or a form view
// into a new view ("FtoR"). The database is the request's "DID", the source
// its "VID" and the new layout's name its "Name". Both need the database's
// design right and the session's posted form; the conversion itself is
// db/views/DBLayoutConversion.h.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBFieldFormatCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The new form view's id.
    const HValue* RtoF(HArgs& args);
    // The new view's id.
    const HValue* FtoR(HArgs& args);
};
