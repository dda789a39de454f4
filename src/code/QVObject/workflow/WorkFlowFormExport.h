// What the form export pages write and the form import reads back: the
// header of the current file layout, the row that starts the items, and
// the rule code of each route step.
#pragma once

#include <cstdint>

// "Tarvex Quaden WorkFlow 9".
const char* FormExportVer();
// "[Items]".
const char* FormExportItemsLabel();
// The step's rule code: 2 for the decision step, else 1 for "ParallelType"
// 1 (Parallel), 4 for 2 (Group), 3 for 4 (Confirm), 0 for anything else.
int32_t FormExportParallelType(bool decision, int32_t parallelType);
