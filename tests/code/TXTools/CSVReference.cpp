// Test helper: the record lines exchanged with fixtures/csv_reference.py.
#include "CSVReference.h"

#include <sstream>

#include "PythonReference.h"

namespace {

// Each record becomes one line with blanks between its fields, and the leading "x" keeps an empty
// field visible. The record {"a", ""} gives "x61 x", while a record without fields gives an empty
// line.
std::string EncodeRecords(const CSVRecords& records)
{
    static const char digits[] = "0123456789abcdef";
    std::string lines;
    for (const auto& record : records) {
        for (size_t i = 0; i < record.size(); ++i) {
            lines += i ? " x" : "x";
            // The unsigned type matters: with a signed char, a UTF-8 byte such as 0xE3 would be
            // negative and its shifted value would index before the digit table.
            for (unsigned char c : record[i]) {
                lines += digits[c >> 4];
                lines += digits[c & 15];
            }
        }
        lines += '\n';
    }
    return lines;
}

CSVRecords DecodeRecords(const std::string& lines)
{
    CSVRecords records;
    std::istringstream in(lines);
    // The inverse of EncodeRecords: an empty line still adds a record, one with no fields.
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> record;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            std::string bytes;
            // Starts behind the "x" and takes two digits at a time, so "x6162" yields "ab" and a
            // bare "x" yields an empty field.
            for (size_t i = 1; i + 1 < field.size(); i += 2)
                bytes += char(std::stoi(field.substr(i, 2), nullptr, 16));
            record.push_back(bytes);
        }
        records.push_back(record);
    }
    return records;
}

}  // namespace

bool ReadWithPython(const std::string& path, const std::string& encoding, CSVRecords& records)
{
    // A refused file and a file without records both print nothing; callers
    // never ask about the latter.
    const std::string output = RunPythonReference("csv_reference.py", "read " + path + " " + encoding + "\n");
    records = DecodeRecords(output);
    return !output.empty();
}

bool WriteWithPython(const std::string& path, const std::string& encoding, const CSVRecords& records)
{
    const std::string input = "write " + path + " " + encoding + "\n" + EncodeRecords(records);
    return RunPythonReference("csv_reference.py", input) == "ok\n";
}
