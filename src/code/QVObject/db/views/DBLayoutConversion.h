// The two record layouts of a database converted into each other: a view
// (the record list) into a new form view (the record form) and back. The
// shown record-information items and fields, their order, their formats,
// their condition formats and the access setting are carried over; the two
// layouts keep formats in different shapes (a view in the children "Cell",
// "Font", "Style", "Thumbnail" of an entry, a form view in the entry's own
// properties), which is what the conversion maps. Field ids of fields that
// no longer exist are skipped. The source is found before anything is made,
// and a conversion that fails after that removes what it made, so no
// half-made layout is left.
#pragma once

#include <cstdint>

// Each needs the database's design right (DBDesignRight.h), answers the new
// layout's id and fails as its making does: HServerException 10204 for a
// name that is not UTF-8, 13850 (form view) or 13750 (view) for a name in
// use, 501 for a missing source.
uint32_t ConvertViewToFormView(uint32_t did, uint32_t viewID, const char* name);
uint32_t ConvertFormViewToView(uint32_t did, uint32_t formViewID, const char* name);
