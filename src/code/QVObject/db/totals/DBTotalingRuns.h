// Totaling runs: a stored totaling or graph (or the graph being edited)
// made into a filled and sorted totaling tree (HDBTotalingTree.h). Every
// field the run reads must be readable by the logged-in user, and the
// records come from a record set built for the caller's access right, so a
// record the user may not read is never counted. Records are read in
// batches of 1000 and the database store is committed and closed between
// batches, which bounds a run's memory; the run itself writes nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "QVObject/db/totals/HDBTotalingTree.h"

class HDBField;
class HDBGraph;
class HDBTotaling;
class HObject;

// Where the records come from: the first one given wins.
struct HDBTotalingSource {
    const char* draftKey = nullptr;  // a search draft's key
    uint32_t queryID = 0;           // a saved query
    const char* keyword = nullptr;  // a keyword search; null for every record
    uint32_t access = 1;            // the record-list right (DBRecordSelection.h)
};

// HServerException 501 for no totaling list or no such totaling;
// HQVException 13848 when a field it names exists and may not be read.
// Sort mode "s" orders groups by value of the group, anything else by the
// total of item 0; descending says the direction of either.
HDBTotalingTree* RunTotaling(uint32_t did, uint32_t totalingID, const HDBTotalingSource& source, const char* sortMode,
                             bool order);
// The same for a stored graph (its own "SID" is the sort mode); rowLimit
// above 0 totals only that many records of the search.
HDBTotalingTree* GraphTotaling(uint32_t did, uint32_t graphID, const HDBTotalingSource& source, bool order,
                               int32_t rowLimit);
HDBTotalingTree* PreviewGraphTotaling(uint32_t did, HDBGraph& graph, const HDBTotalingSource& source, bool order,
                                      int32_t rowLimit);
// The tree of the settings with its items and levels set, before any
// record; order comes back negated where the first group orders by number.
// HQVException 13848 for a field that exists and may not be read.
std::unique_ptr<HDBTotalingTree> MakeTotalingTree(HObject* inner, HDBTotaling& totaling, const char* sortMode,
                                                  bool& order);
std::unique_ptr<HDBTotalingTree> MakeGraphTree(HObject* inner, HDBGraph& graph, bool& order);
// Workers by task status: a count per worker (level 1) crossed by status,
// over the records the user may read whose status is active (or defined
// nowhere) and, withStarting, whose starting date is not after the request's
// day; a record with several workers counts once for each. Sort mode "m"
// orders workers by the field's options, anything else by count; statuses
// always by options. HQVException 13848 for a worker or status field that
// is missing or may not be read, or a starting field asked for and not
// readable; 501 when the database has no tasks.
HDBTotalingTree* TaskTotaling(uint32_t did, const char* sortMode, bool order, bool withStarting);
// The records of the task totaling into the tree, in batches as a run reads
// them; false when a field is missing.
bool FillTaskTotaling(HDBTotalingTree& tree, uint32_t did, HDBField* worker, HDBField* status, HDBField* starting);
// One record into the tree (and its cross table) with its values of the
// items' fields, several values of one field joined by ",".
void AddTotalingRecord(HDBTotalingTree& tree, HObject* inner, HObject* record);
// One batch into the tree from the position (record number, record id),
// which moves on; true when another batch follows. HServerException 101 for
// a draft key that is not the user's, 501 for a query id without "Queries".
bool AddRecordBatch(HDBTotalingTree& tree, uint32_t did, int32_t& nextNumber, uint32_t& nextID,
                    const HDBTotalingSource& source, int32_t rowLimit);
