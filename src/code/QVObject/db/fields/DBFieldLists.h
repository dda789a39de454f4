// Where a database's views and form views list its fields, kept in step
// with the field definitions: a required field joins every form view, a
// deleted field leaves every list; and which field type may take values
// from which (lookups, relations, copies).
#pragma once

#include <cstdint>

class HObject;

// With the flag, the field id is appended to the "FIDs" item list (made
// when missing) of every form view of the inner's "FormViews" that lacks
// it; nothing otherwise.
void AddFieldToFormViews(HObject* inner, uint32_t fid, bool flag);
// Every view of "Views" loses the id from "FIDs" and the field's entry from
// its "Formats" map; every form view of "FormViews" loses it from "FIDs"
// and "ApposeFIDs".
void RemoveFieldFromViews(HObject* inner, uint32_t fid);
void RemoveFieldFromFormViews(HObject* inner, uint32_t fid);

// A field of the own type may take values of a field of the source type.
bool IsFieldTypeCompatible(int32_t ownType, int32_t sourceType);
