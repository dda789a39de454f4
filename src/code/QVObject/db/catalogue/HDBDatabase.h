// Notes on this folder (QVObject/db):
//
// What this folder holds: the database application: its catalogue ("DB" with
// folders and databases, each database's store opened by id through the
// shell's hooks), its stored access settings and the checks that decide every
// right for users, groups, guests, creators and batch jobs, and the rules the
// shell's access gate asks; field definitions with the field-type, operator
// and totaling tables; records with their numbering, stamps and edit lock,
// and the row sets that page and search them; the field index (records in the
// order of one value, by byte order or a Japanese collation) and its key
// order, the composite index (several values, each ascending or descending)
// and the creator index (per-creator copies of every index); their upkeep on
// every record change and their rebuilds from all records in committed
// batches, with completeness tests, repairs and the fields' sort settings;
// draft keys, the draft files kept under them and pending removals; search
// drafts (a search being put together in three condition groups, filled from
// the search form, a saved query or a quick-search text and kept in a draft
// file); search results sorted by a record value and read page by page; the
// text forms of field values (numbers, dates, times, time and date spans,
// selections) and the strict readers of typed input; the record value editors
// that add, edit, copy and remove one field's value with its value index and
// the record change set, and the typed editor of every field type that reads
// and checks its value from the record form; the record editor that adds,
// copies, edits and deletes records from the record form, all or nothing,
// with every index kept in step; the calculators of Calc, TimeCalc and
// CurTimeCalc fields with their result kinds and calendar arithmetic,
// dependents and batch recomputation; the value converters between field
// types and the date-time comparator; the value getters that read a
// comparable value out of a record for any field, lookup, application link or
// record information, and the search conditions with their operator codes
// that test records by them (texts, URLs, numbers, time spans, numbering
// numbers, booleans, empty values, check-box lists, record comments) and the
// sorted text set; the AND/OR condition sets and the condition factory that
// turns stored condition groups, quick-search texts and whole-record searches
// into trees of them; saved queries (stored, checked for denied and deleted
// fields, copied) and the index search that answers a one-condition query
// from the field index; the choice of a record list's map and row set (by
// sort key, head record, search and the user's record rights, creator copies
// included) and the bulk record changes in committed batches (deleting a list
// or every record, renumbering, re-formatting, and the bulk edit that
// replaces matching values or overwrites one field or every field through
// value replacers of each field type, duplicates refused before each commit)
// and the clean-ups of an imported database's record values; the record
// helpers: numbering field texts, hidden values, the files of File and Image
// fields, links for notice mails, simple replies on record comments and the
// reading of typed form values; database files and lifecycle (store paths,
// creation, import from a store file with its unsafe links and foreign
// settings removed, stamps and version checks, the recycle state, restore and
// purge).
//
// HDBDatabase: a database's entry in the catalogue "DB"/"Databases" of the
// main store (class "DBDatabase"). It holds the database's name, type, memo
// and icon settings, its administrators' setting "EditAccess" and, while the
// database lies in the recycle state, "DeleteInfo". Its definitions and
// records live in a store of their own, whose inner object it caches for
// the request once opened.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"

class HDBDatabase : public HTarget {
public:
    static constexpr const char* kClassName = "DBDatabase";
    using HTarget::HTarget;
    using HTarget::SetProperty;

    const char* ClassName() const override { return kClassName; }
    // "AdminIsMe" (1 or 0), "Size" (bytes of the store file; the null value
    // when it cannot be examined), "SizeMB", "Unit", "UnitNumber"; other
    // names as HTarget.
    const HValue* GetProperty(const char* name) override;
    // "Inner" (the default mode) and "InnerRead" (read-only); other names
    // as HTarget.
    HObject* GetObject(const char* name) override;
    // "Close": 1 when the store was closed, else the null value.
    const HValue* Call(const char* method, HArgs& args) override;

    // The inner object, its store opened in mode when it is not open yet
    // (-1 the data system's default, 1 read-only, 2 read-write; the first
    // opening decides); HServerException 401 when the store does not open.
    // Asked of the data system each time: a reload or a close of the store
    // frees the object, and the data system's lookup of an open store is
    // cheap.
    HObject* GetInner(int mode);
    // Closes the database's store when it is open.
    bool Close();
    // The inner object's "UnitOption", else its "UnitString", else
    // "レコード": what one record is called.
    HBasicString<> GetUnitName();

private:
    const HValue* StoreFileSize(bool megabytes);

    HValue m_answer;
};
