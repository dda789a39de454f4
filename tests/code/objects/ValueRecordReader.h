// Test helper: decodes stored records of the value-holding classes (records,
// value vectors, id lists) with the independent Python reader in
// fixtures/read_value_record.py.
#pragma once

#include <string>

#include "PythonReference.h"

// The reader's one line of JSON for the record bytes; empty when it refuses
// them.
inline std::string DecodeValueRecordInPython(const std::string& record)
{
    std::string output = RunPythonReference("read_value_record.py", record);
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
