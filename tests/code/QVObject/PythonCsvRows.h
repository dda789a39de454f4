// CSV rows as the JSON table that the Python csv writer of the fixtures
// (fixtures/write_schedule_csv.py) takes under "rows".
#pragma once

#include <picojson.h>

#include <vector>

#include "QVObject/ScheduleCsvImport.h"

inline picojson::value CsvRowsJson(const std::vector<HCsvRow>& rows)
{
    picojson::array table;
    for (const HCsvRow& row : rows) {
        picojson::array fields;
        for (const std::string& field : row)
            fields.emplace_back(field);
        table.emplace_back(fields);
    }
    return picojson::value(table);
}
