// The operations behind the totaling commands: adding, changing, copying
// and deleting a database's saved totals (HDBTotalings.h), the tests of
// whether a totaling's fields still exist and may be read, whether the
// database has a field to total at all, and the code of a date grouping.
// Every change needs the database's design right and touches the inner
// object's "MTime".
#pragma once

#include <cstdint>

struct HDBTotalingParameters;

// The new totaling's id; HQVException 13840 when another totaling has the
// name. A refused setting leaves no new totaling behind.
uint32_t AddTotaling(uint32_t did, const HDBTotalingParameters& parameters);
// HServerException 501 for no list or no such totaling; 13840 as above.
uint32_t ModifyTotaling(uint32_t did, uint32_t totalingID, const HDBTotalingParameters& parameters);
// A copy named as the old one made unique (" - 1", " - 2" ...); 501 as
// above.
uint32_t CopyTotaling(uint32_t did, uint32_t totalingID);
// 501 when the database has no totaling list.
void DeleteTotaling(uint32_t did, uint32_t totalingID);
// Whether the database has a field the kind (0 "Total" to 4 "Count") can
// total: HQVException 13762 for a database without fields, 13842 when no
// field can be counted, 13841 when none can be totaled otherwise.
void CheckTotalingFields(uint32_t did, int32_t kind);
// The value field (unless "Count") and every group field still exist.
bool IsTotalingAlive(uint32_t did, uint32_t totalingID);
// The same, and the logged-in user may read each of them; 501 for no list
// or no such totaling.
bool IsTotalingReadable(uint32_t did, uint32_t totalingID);
// "y" 0, "ym" 1, "ymd" 2, "ymdt" 3 (ASCII case ignored); anything else 4.
int32_t GetDateFormatCode(const char* name);
