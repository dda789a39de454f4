// Following a field relation from a record to the related database: the
// related record whose key field equals a record's key (found through the
// related key field's index where there is one), and the copy of a related
// value into a field of this database. Only records the logged-in user may
// read in the related database are ever found, so no lookup or relation
// shows what the viewer may not read. BindLookupRelations lets the value
// getters read lookup fields through these.
#pragma once

#include <cstdint>

class HDBField;
class HObject;
class HValue;

// The related record for the record's value of the relation's key field;
// null for a relation to its own database, a missing key field, or no
// readable related record.
HObject* FindRelatedRecords(HObject* inner, HObject* relation, HObject* record);
// The first related record, in index (else map) order, that the logged-in
// user may read and whose related key value equals the key (compared as
// the own key field shows it). HServerException 501 when an indexed key
// field's "Index" is no map.
HObject* FindRelatedRecordsByValue(uint32_t relatedDID, HObject* relatedInner, HDBField& relatedKeyField,
                                   const HValue& key, HDBField& keyField);
// The source record's value of the source field, converted for the
// destination field, goes into the destination record; rich text and URL
// aliases follow where both fields keep them.
void CopyLookupValue(HObject* destination, HDBField& destinationField, HObject* source, HDBField& sourceField);

// Copies the relation's lookups again into every record the logged-in
// user may edit (of the search text, when given): each writable lookup
// field takes the readable related value, or loses its value when no
// readable related record has the key; indexes, dependent calculated
// fields and the records' change stamps follow. All or nothing: batches of
// 1000 records go into the open transaction, and a lookup field that
// refuses duplicates is checked at the end (HQVException 13952, with
// "DuplicateField" and "DuplicateFieldID"), so a refusal leaves every
// record as it was. HServerException 501 for a relation or related key
// field that does not exist. The number of records changed; when some
// changed, the re-lookup's notification and log line follow
// (HDBReLookupLogWriter.h).
uint32_t ReLookup(uint32_t did, uint32_t relationID, const char* searchText);
// The same over the records a search object selects (a search draft or a
// saved query; null: the search text's, or all), queryID naming the saved
// query in the log line.
uint32_t ReLookupSelected(uint32_t did, uint32_t relationID, const char* searchText, HObject* search,
                          uint32_t queryID);

// Binds these as the value getters' lookup relations (SetDBLookupRelations).
void BindLookupRelations();
