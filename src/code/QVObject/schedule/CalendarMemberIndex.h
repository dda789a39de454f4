// The member index of a calendar store: for each id (user, group or
// facility), the stored objects that name it in their "Users" or
// "Facilities" vector, read as the listing reads them (each value's
// GetDWord). A CGI request lists a member's dates in a new process, and
// without the index that first listing reads every event of every date.
// The index lives in tables of the store's own SQLite file: each member's
// objects (one row, the ids packed, so that a listing reads one row), what
// each object names, and the member vectors' owners, so that a vector
// written or deleted on its own is traced to the object it belongs to; and
// the days of the one-off entries (each leaf of a one-off index as its
// entries, each object's entries, each member's entries in one row), so
// that a listing walks only the dates where the member has one. A commit
// hook keeps them inside each commit's transaction from what the commit
// wrote and removed, whatever changed the objects. The index only ever
// exists complete: the first commit of a store whose root holds
// "SharedCalendar" and whose index is missing or older makes the tables
// and fills them from every object of the store in that same transaction.
// A program that wrote the file without the hook would leave the index
// behind the objects.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

class HDatabase;
class HObject;

// Adds the commit hook to the SQLite stores; adding it again changes nothing.
void InstallCalendarMemberIndex();

// Appends the ids the object's "Users" and "Facilities" vectors hold, as
// the listing compares them with an id; nothing for a null object or a
// child that is no vector.
void AddMemberIds(std::vector<uint32_t>& ids, HObject* object);

// One entry of a one-off event index: its object and the days it spans, as
// the OrderKeys of its first and last date (a day outside 32 bits widens
// the span to the limit).
struct MemberEntryDays {
    int32_t first;
    int32_t last;
    uint32_t object;

    auto operator<=>(const MemberEntryDays&) const = default;
};

// The ids of the objects of the store that name the id, ascending, and the
// one-off entries of those objects in every one-off index of the store, in
// day order. False when the store cannot answer: no SQLite store, no index
// in its file yet, or changes not written yet, which the index does not
// hold.
bool ReadMemberObjects(HDatabase* store, uint32_t id, std::vector<uint32_t>& objects,
                       std::vector<MemberEntryDays>& days);
