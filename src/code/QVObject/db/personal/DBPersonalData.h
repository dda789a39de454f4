// What each user keeps of his own about each database, in his personal
// store: "Personal"/"DB"/"Libraries" (a map by database id) holds one
// object per database with the views' access time, the smartphone view
// field, the memo choice, the touched view fields, per-record access times
// and the user's record notices. Notice objects are never deleted: a notice
// given back goes to the pool "RecordNoticesPool" and is reused. Everything
// here is the logged-in user's own; a guest has none (the writers refuse
// him with 10102, the readers answer as for nothing stored).
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;
class HProperties;

// Made with "DID" when missing. HServerException 10102 for a guest.
HObject* GetPersonalAppData(uint32_t did);

HValue GetViewAccessTime(uint32_t did);
void TouchViewAccessTime(uint32_t did);
HValue GetSmartViewField(uint32_t did);
void SetSmartViewField(uint32_t did, const HValue& value);
// "AlreadyAccess" true: the user has opened the task database once.
void AccessTaskDatabase(uint32_t did);
// The default while nothing is stored.
int32_t GetVisibleMemo(uint32_t did, int32_t defaultValue);
void SetVisibleMemo(uint32_t did, int32_t value);
// Every "VFID" argument in order; without one nothing changes.
void SetTouchViewFields(uint32_t did, const HProperties& arguments);
// The stored time of the key, the empty value when none.
HValue GetRecordAccessTime(uint32_t did, uint32_t key);
void SetRecordAccessTime(uint32_t did, uint32_t key);

// The logged-in user's notices of the database, in stored order; none for
// a guest.
std::vector<HObject*> GetRecordNotices(uint32_t did);
// The databases of which the logged-in user keeps data; none for a guest.
// Nothing is made.
std::vector<uint32_t> GetRecordNoticeDatabases();
// The first of the database's notices for the record number, or null.
HObject* FindRecordNotice(uint32_t did, int32_t number);
// A notice without properties in the database's "RecordNotices", from the
// pool when it holds one; HServerException 501 when none can be had.
HObject* NewRecordNotice(uint32_t did);
// The record's notice, emptied, back to the pool; none: nothing.
void RemoveRecordNotice(uint32_t did, int32_t number);

bool IsLibraryImageViewOn();
void SetLibraryImageView(bool on);
