// Test helper: the lines of a database's operation log of the request's
// day, decoded from Shift_JIS and split into their quoted fields. For lines
// whose fields hold no quote; the full read-back goes through Python's csv
// module (HDBLibraryLogWriterTest).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QVObject/db/logs/HDBLibraryLogWriter.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

inline std::vector<std::vector<std::string>> OperationLogRows(uint32_t did)
{
    std::vector<std::vector<std::string>> rows;
    HDateTime now;
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    std::ifstream in(HDBLibraryLogName::FormatPath(did, now.date), std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    HBasicString<0, char> bytes;
    bytes.Append(stored.c_str(), static_cast<int>(stored.size()));
    HBasicString<> text;
    text.DecodeShiftJIS(bytes);
    const std::string all = text.GetText() ? text.GetText() : "";
    for (size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = all.substr(start, end - start);
        std::vector<std::string> fields;
        for (size_t at = 0; at < line.size();) {
            const size_t close = line.find('"', at + 1);
            fields.push_back(line.substr(at + 1, close - at - 1));
            at = close + 2;
        }
        rows.push_back(fields);
    }
    return rows;
}

// "<operation>|<details>|<record title>" of each line.
inline std::vector<std::string> OperationLogLines(uint32_t did)
{
    std::vector<std::string> lines;
    for (const std::vector<std::string>& row : OperationLogRows(did))
        lines.push_back(row.size() == 8 ? row[5] + "|" + row[6] + "|" + row[7] : "bad line");
    return lines;
}
