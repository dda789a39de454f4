// HDBSortCommand: the command object "Sort", which keeps a database's named
// record orders ("Sorts"): adding, editing and deleting one from the edit
// form, and whether one still names only fields that exist or that the
// user may read. The data model checks the design right of every change.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBSortCommand : public HCommandBase {
public:
    ~HDBSortCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    // "DID", "Name", "Count", "FID1", "Rev1" ...: the new sort's id.
    const HValue* Add(HArgs& args);
    // "SID" refilled from the same parameters.
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    // (sort id): 1 when every field of the sort still exists, else 0.
    const HValue* CheckAlive(HArgs& args);
    // (sort id): 1 when the user may read every field of the sort, else 0.
    const HValue* EnableAccess(HArgs& args);
};

// HServerException 10201 unless the text is non-empty and only ASCII
// letters, digits and "_".
void CheckIdentifierName(const char* text);
