// How a record list picks its map and row set: the sort key names the map
// (none: "Records" by number, "m": "WhatsNew", "c": the creation-time index,
// a number: a sort definition's composite index or a field's index), the
// right asked for decides between the database's maps and the logged-in
// user's creator copies, and a one-condition equality search is answered
// from the field index instead of a walk over every record.
#pragma once

#include <cstdint>

class HObject;

// The access kinds of a record list.
enum HDBListAccess : uint32_t {
    kListRead = 1,
    kListWrite = 2,
    kListDelete = 8,
    kListUnchecked = 15,
};

// The row set, or null when the user may see no record of the kind or a
// named field, map or index is missing. headNumber 0: no head record.
HObject* MakeRecordRowSet(uint32_t did, const char* sortKey, bool ascending, int32_t headNumber, uint32_t headID,
                          HObject* searchDraft, const char* searchText, uint32_t access, bool walkAll,
                          bool numberingAllowed);
// Whether the draft is one equality condition a field index can answer.
bool CanUseIndexForSearch(uint32_t did, HObject* searchDraft, bool numberingAllowed);
// The sort definition of that id in the inner's "CompositeIndexes", or null.
HObject* FindCompositeIndex(HObject* inner, uint32_t id);
// "Rows" from the logged-in user's "Config"/"ListRows" when 1 to 100, else 20.
void SetRowSetPageSize(HObject* rowSet);
