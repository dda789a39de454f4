// Python's csv module as the reference reader and writer of CSV files, with
// records passed as text lines (fields as "x" + hex of their UTF-8 bytes).
#pragma once

#include <string>
#include <vector>

using CSVRecords = std::vector<std::vector<std::string>>;

// The records of the file as Python reads it (strict excel dialect); false
// when Python refuses the file.
bool ReadWithPython(const std::string& path, const std::string& encoding, CSVRecords& records);
// Writes the records to the file with Python's csv.writer.
bool WriteWithPython(const std::string& path, const std::string& encoding, const CSVRecords& records);
