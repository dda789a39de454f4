// Test helper: decodes stored B-tree records with the independent Python
// reader in fixtures/read_btree_record.py, written from the record formats
// alone; and writes a record with a payload of the test's own making.
#pragma once

#include <string>

#include "PythonReference.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/StoredRecord.h"

// The reader's one line of JSON for the record bytes; empty when it refuses them.
inline std::string DecodeBTreeRecordInPython(const std::string& record)
{
    std::string output = RunPythonReference("read_btree_record.py", record);
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// A whole record of the class whose payload the writer makes.
template <class Payload>
std::string MakeRecord(uint32_t id, const char* className, Payload payload)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, id, className);
    payload(stream);
    const uint32_t length = EndRecord(stream);
    return std::string(stream.GetBuffer(), length);
}
