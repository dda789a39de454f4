// Persons (with their companies) and companies alone from an uploaded CSV
// file. A row becomes an argument list of the request's form, in a column
// order that follows from the enabled fields and the custom fields, and is
// handed to the company and person operations. A row is checked whole
// before it writes, and the store keeps whole rows only.
#pragma once

#include <vector>

#include "QVObject/common/CsvRowImport.h"

class HObject;
class HProperties;

// With a field left: takes it trimmed of blanks at both ends as an argument
// of the name and advances; with none left nothing happens.
void ReadImportColumn(HImportCursor& cursor, const char* name, HProperties& arguments);
// ReadImportColumn while the settings owner's field is on; a field that is
// off has no column.
void ReadImportColumnIfOn(HImportCursor& cursor, const char* name, HProperties& arguments, HObject* settingsOwner,
                          const char* field);
// With a field left: its ";"-separated names, each the "Name" of a user of
// the system's "Users" (ASCII case ignored, first match), become "Members"
// arguments (ids). False at the first unknown name; true with no field left.
bool ReadImportMembers(HImportCursor& cursor, HProperties& arguments);

// The row handlers: 0 for a row imported; -1 without request arguments;
// 15112 for an unknown member name, 15124 for a company found by sign in
// another book, else the code the company and person operations throw
// (an integer thrown is its own code). A refused row has written nothing.
int ImportPersonRow(const HCsvRow& row, const HProperties* request);
int ImportCompanyRow(const HCsvRow& row, const HProperties* request);

// Reads the file (encoding as ImportCsvRows takes it) and imports each row
// as a person (or, with company, as a company) into the book of the
// request's "BID"; the failed rows by line, the header counted. Checked
// once, before the file is read: a login (10102), the shared book for a
// private person (15123), the logged-in user's read right on the book
// (10103, also for a book that does not exist) and its full right (15122).
// The address store must be open for writing.
std::vector<HCsvRowFailure> ImportAddressCsv(const char* path, const char* encoding, bool skipHeader,
                                             const HProperties& request, bool company);
