// CSV files written by Python's csv module (fixtures/write_schedule_csv.py),
// the way users' spreadsheet tools write them, for the import tests.
#pragma once

#include <picojson.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PythonReference.h"
#include "QVObject/common/CsvRowImport.h"

// The writer script; a test program of another folder names it by its
// full path before including this header.
#ifndef QV_PYTHON_CSV_WRITER
#define QV_PYTHON_CSV_WRITER QV_TEST_SOURCE_DIR "/fixtures/write_schedule_csv.py"
#endif

// Writes the request ({"rows"} or {"repeat"}) to path in the Python
// encoding; whether the writer answered.
inline bool WritePythonCsv(picojson::object request, const std::string& path, const char* encoding)
{
    request["path"] = picojson::value(path);
    request["encoding"] = picojson::value(encoding);
    return RunPythonScript(QV_PYTHON_CSV_WRITER, picojson::value(request).serialize()) == "ok\n";
}

inline bool WritePythonCsvRows(const std::vector<std::vector<std::string>>& rows, const std::string& path,
                               const char* encoding)
{
    picojson::array table;
    for (const auto& row : rows) {
        picojson::array fields;
        for (const std::string& field : row)
            fields.emplace_back(field);
        table.emplace_back(fields);
    }
    return WritePythonCsv(picojson::object{{"rows", picojson::value(table)}}, path, encoding);
}

// The failed rows of an import as (line, code) pairs, to compare with a
// table.
using CsvFailurePairs = std::vector<std::pair<int32_t, int>>;

inline CsvFailurePairs FailurePairs(const std::vector<HCsvRowFailure>& failures)
{
    CsvFailurePairs pairs;
    for (const HCsvRowFailure& failure : failures)
        pairs.emplace_back(failure.row, failure.code);
    return pairs;
}

// The encodings users' tools write in: Python's codec and the name the
// import takes for it.
struct CsvFileEncoding {
    const char* python;
    const char* encoding;
};
inline constexpr CsvFileEncoding kCsvFileEncodings[] = {{"cp932", "Shift_JIS"}, {"utf-8", ""}, {"utf-8-sig", ""}};

// A test name for the encoding: the codec without its dashes.
inline std::string CsvEncodingName(const CsvFileEncoding& encoding)
{
    std::string name = encoding.python;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}
