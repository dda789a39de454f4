// The index check and repair of a database's maintenance page: a field's
// value index must count as many entries as the database has records, and
// where the database keeps a creator index, every record with a creator
// must be in its creator's copy of each field index. Both need the
// database's design right (DBDesignRight.h), checked first.
#pragma once

#include <cstdint>

// Both checks for every field, or for the field of that id (nonzero);
// HServerException 501 for a field the database does not have.
bool CheckDatabaseIndexes(uint32_t did, uint32_t fid);
// Rebuilds each incomplete field index, then the whole creator index when
// a field's creator copies are incomplete.
void RepairDatabaseIndexes(uint32_t did);
