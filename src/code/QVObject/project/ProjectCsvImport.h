// ProjectCsvImport: a whole project plan from a CSV file, one record a row
// ("Project", "Theme", "Task", and for a new project "Item", "Link",
// "Milestone"), each applied through the ordinary project operations. An
// import is whole or nothing: every row is tried and the failed ones are
// reported by line, but a failed import leaves the stores as they were
// (a new project is not kept either).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/CsvRowImport.h"

class HProperties;

namespace HProjectLogic {

// The row applied (0) or skipped (0), else its error code; -1 when the
// request has no "PID". "Item", "Link" and "Milestone" rows are applied
// only with a non-empty "New"; an empty "Off" gives the assigned members
// task marks. Errors of the project operations become the row's code.
int ImportCSVRow(const HCsvRow& fields, const HProperties& request);

// The appliers of each kind; fields start after the kind.
int ImportProjectRow(HImportCursor& fields, uint32_t pid);
int ImportThemeRow(HImportCursor& fields, uint32_t pid);
int ImportTaskRow(HImportCursor& fields, uint32_t pid, bool notify);
int ImportItemRow(HImportCursor& fields, uint32_t pid);
int ImportLinkRow(HImportCursor& fields, uint32_t pid);
int ImportMilestoneRow(HImportCursor& fields, uint32_t pid);

// The current user's import file: <file area>/Project/<user id>/Project,
// where the System command's upload for one user puts the file "Project"
// of the folder "Project". HServerException 10102 for a guest, who has no
// file of his own.
std::string GetProjectImportFilePath();

// "ImportCSV": the current user's import file in the encoding "fencoding"
// (an ICU name; empty for UTF-8) into the project "PID" (its manager's
// right first) or, without "PID", into a new project; "Off" as above. The
// project id. The file's removal is queued whatever the outcome. A failed
// import changes nothing and throws: HQVException 16208 with the failed
// rows in failures (line, code), 16204 when the project has no name after
// the rows, 14013 for more than 100000 rows, HServerException 501 when
// the file cannot be read.
uint32_t ImportCSV(const HProperties& request, std::vector<HCsvRowFailure>& failures);

} // namespace HProjectLogic
