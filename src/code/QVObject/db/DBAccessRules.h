// The database application's answers to the questions of the shell's
// access gate (HDatabaseAccessRules), taken from the catalogue and the
// stored access settings. Records and saved queries do not exist yet, so no
// record counts as the user's own and none matches a query: where a check
// depends on them, the answer is the refusing one.
#pragma once

#include "QVObject/db/HDatabaseAccessRules.h"

// The process's rules.
HDatabaseAccessRules& GetDatabaseAccessRules();
