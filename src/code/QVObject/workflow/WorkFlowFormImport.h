// The import of a workflow form from a CSV file exported by another
// installation: one new form with its settings, route template and items,
// read from the current layout (a "Tarvex Quaden WorkFlow 9" header) or one
// of three older ones. A form is imported whole or not at all: any bad row
// fails the import and leaves the store as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/CsvRowImport.h"
#include "QVObject/workflow/WorkFlowFormItems.h"

class HTarget;

// The state of one import, from BeginFormImport to the file's last row.
struct HFormImportState {
    int32_t row = 0;         // rows seen; row 1 is the header or the first row
    int version = 0;         // 0 (not known yet), 4, 5, 6 or 9
    uint32_t formID = 0;     // the form being filled
    bool itemsMarkerSeen = false;
    bool decisionSeen = false;
    HItemIdMap itemIDs;      // (item id in the file, id of the new item)
};

// The state reset and a new empty form appended to "Forms"; the form.
HTarget* BeginFormImport(HFormImportState& state);
// One row of the file in order: 0, or the row's error code (16323 while no
// layout is known or for a first row of no layout, 16324 for an item type
// that is not one of the ten, 16325 for fewer choices or terms than
// announced, 10204 for an empty form, step or item name, 10401 for an item
// date that is no date, 502 when the form has gone). Every field but the
// header's first is trimmed of ASCII white space first. A failed row leaves
// no step or item of its own behind.
int ImportFormRow(HFormImportState& state, const HCsvRow& fields);
// The row of each layout by the row counter (trimmed fields); 0 or its code.
int ReadFormRowsV4(HFormImportState& state, const HCsvRow& fields);
int ReadFormRowsV5(HFormImportState& state, const HCsvRow& fields);
int ReadFormRowsV9(HFormImportState& state, const HCsvRow& fields);
// One item row of the layout into the form's "Items". Calculations refer
// only to items of earlier rows; any other reference becomes 0.
int ReadImportedItem(HFormImportState& state, int version, const HCsvRow& fields, uint32_t formID);

// Imports the file (encoding as ImportCsvRows takes it) as a new form; the
// form. A guest is refused (10102), a closed store is HServerException 501,
// a user who is no workflow manager HWorkFlowException 16308, all before the
// file is read. The form goes into the folder the file names only when the
// user manages that folder. When any row fails, or the file gives the form
// no name (10204 after its last row), every failed row is in failures and
// the import is HWorkFlowException 16323 with nothing of it in the store.
// A file of more than 100000 rows is HQVException 14013, also with nothing
// stored. After a failed import every object pointer of the workflow store
// taken before is void.
HTarget* ImportWorkFlowForm(const char* path, const char* encoding, std::vector<HCsvRowFailure>& failures);
