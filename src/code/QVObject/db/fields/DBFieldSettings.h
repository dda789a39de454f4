// The settings a field takes from the field edit page: those every type
// shares (name, comment, required, reuse, lookup, duplicates) and each
// type's own (lengths, number range and format, options, units, the
// calculations of Calc, TimeCalc and CurTimeCalc fields, numbering,
// thumbnails, count-button labels, the relation of a Relation field). A
// setting that fails its check throws the type's application error; the
// caller's request then fails without committing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HDBField;
class HObject;
class HProperties;

// An "Options" text as the settings store it: its lines (LF or CR LF),
// empty lines skipped.
std::vector<std::string> SplitOptionLines(std::string_view text);

// The common and per-type settings, in the order the edit page is read.
// HQVException 13702 for a type outside the table.
void ApplyFieldSettings(uint32_t did, HObject* fields, HDBField* field, int32_t type, const HProperties& parameters);
// "Name": valid UTF-8 (HServerException 10204) and unlike the "Name" of
// every other field of the list (HQVException 13717).
void SetFieldName(HObject* fields, HDBField* field, const char* name);
void SetFieldComment(HDBField* field, const char* text);
// With lookup: "RFID" and the relation "LookupRelation" to the relation of
// that id in the database's "FieldRelations" (HServerException 501 when
// there is none), whose related field must exist (13833) and suit the
// field's type (13832). Without: both removed.
void SetFieldLookup(HDBField* field, bool lookup, uint32_t did, uint32_t relationID, uint32_t relatedFID);
// The same with the lookup set, for the field of that id (501 when none).
void SetFieldLookupByID(uint32_t did, uint32_t fid, uint32_t relationID, uint32_t relatedFID);
