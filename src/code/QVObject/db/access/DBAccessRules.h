// The database application's answers to the questions of the shell's
// access gate (HDatabaseAccessRules), taken from the catalogue and the
// stored access settings. A record is the user's own when its "UID" names
// him. Saved queries do not exist yet, so no record matches one: where a
// check depends on them, the answer is the refusing one.
#pragma once

#include "QVObject/db/access/HDatabaseAccessRules.h"

// The process's rules.
HDatabaseAccessRules& GetDatabaseAccessRules();
