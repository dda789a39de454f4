// HDBRecordCopyCommand: the command object "RecordCopy", which keeps a
// database's record copy settings (a destination database and pairs of
// source and destination fields) and runs a copy one slice a request, the
// page carrying the position from slice to slice in the request
// parameters "Count", "Head" and "HID". The settings change only for the
// database's designer from a posted form; the copier checks the rights of
// a run (QVObject/db/copy).
#pragma once

#include "QV/command/HCommandBase.h"

class HDBRecordCopyCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // True while records remain, null when the copy is done.
    const HValue* Exec(HArgs& args);
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Copy(HArgs& args);
};
