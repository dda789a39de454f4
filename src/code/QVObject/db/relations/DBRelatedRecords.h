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

// Binds these as the value getters' lookup relations (SetDBLookupRelations).
void BindLookupRelations();
