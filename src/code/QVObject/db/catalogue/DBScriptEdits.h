// Saved scripts of a database (HDBScripts.h): adding, changing and deleting
// them from the customize pages. Each needs the database's design right
// (DBDesignRight.h), checked before anything is written, and touches the
// inner object's "MTime".
#pragma once

#include <cstdint>

class HDBScript;
class HDBScripts;

// "Scripts" is made when missing.
HDBScript* AddScript(uint32_t did, const char* name, uint32_t queryID, uint32_t viewID, const char* sortField,
                     bool order);
// HServerException 501 for a script not in "Scripts".
HDBScript* ModifyScript(uint32_t did, uint32_t scriptID, const char* name, uint32_t queryID, uint32_t viewID,
                        const char* sortField, bool order);
void DeleteScript(uint32_t did, uint32_t scriptID);
// HServerException 10204 for a name that is not UTF-8, HQVException 13880
// for the name of another script of the list. A sort field of digits only
// is kept as a number (a field or sort definition id), another text as
// text; an empty one removes it.
void SetScriptSettings(HDBScripts* list, HDBScript* script, const char* name, uint32_t queryID, uint32_t viewID,
                       const char* sortField, bool order);
