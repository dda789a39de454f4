// Test helper: decodes stored records with the independent Python reader in
// fixtures/read_record.py, written from the record format alone.
#pragma once

#include <string>

#include "PythonReference.h"

// The reader's one line of JSON for the record bytes; empty when it refuses
// them.
inline std::string DecodeRecordInPython(const std::string& record)
{
    std::string output = RunPythonReference("read_record.py", record);
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
