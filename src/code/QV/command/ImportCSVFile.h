// ImportCSVFile: the CSV import of the command objects. The page stores the
// uploaded file in the file area first (System "Upload"); the import of a
// later request reads that file, hands each data row to the import's row
// handler and queues the file's removal for the end of the request.
//
// The report reaches the page through the root object "Errors": one entry
// per rejected row ("Line" the row number, counting records from 1 with the
// header row, so a record with line breaks inside quotes counts once, as a
// spreadsheet shows it; "Code" the handler's answer; "Label" the extra
// fields of a row wider than the column map),
// and the list's properties for the import as a whole: "Rows" (data rows in
// the file), "Taken", "Rejected", "Committed", "LastLine" (the last row
// handed to the handler; later rows were not applied, which happens after
// 100 rejected rows) and "Complete" (0 when an error ended the import).
// A request stores an import whole or not at all: the unit commits only
// move rows into the request's transaction (to bound what is held in
// memory), which its end commits. So "Committed" is the "Taken" rows of a
// complete import and 0 after an error, whose request stores none of them.
#pragma once

#include <functional>

#include "QVObject/common/CsvRowImport.h"

// storeName: null or empty, or the application store (HQVDataSystem's
// GetStore names) that the import writes; it is committed every
// IMPORT_UNIT rows, and each row is applied whole or not at all. folder and
// name: the file, folder/name below the file area. encoding: its character
// set (";NCR" also decodes numeric character references). hasHeader: the
// first row is skipped. handler: answers 0 for a row taken, else the row's
// error code (a server exception it throws counts as its code). maxRows:
// the most data rows; more is HQVException 14013 before any row is applied.
// The rows are read through the root object "CSVFile": a page that set its
// "Sort" gets the cells in the order of the form's column map (HQVException
// 14010 for a target given twice), and a row wider than the map is rejected
// alone (10201, its extra fields as the entry's label).
// Answers the number of rejected rows, -1 (nothing read) for a store name
// that names no store. HServerException 10302 for a file that cannot be
// read or a folder or name that would lead out of the file area.
int ImportCSVFile(const char* storeName, const char* folder, const char* name, const char* encoding, bool hasHeader,
                  const std::function<int(const HCsvRow&)>& handler, int maxRows);
