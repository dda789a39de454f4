// The import of CSV rows into a database's records, shared by the page
// import, the creation of a database from a file and the command-line job.
// A file is read in passes of batches of at most 1000 rows: each batch that
// another row follows ends with the database's store written into the
// request's open transaction and reloaded, so that a large file keeps memory
// bounded, while nothing is committed before the whole import is: a run that
// fails or stops anywhere leaves the store as it was. The import commits
// with the request (the job's own commit), each record in every index of
// the database (field, creation-time, what's-new, composite and creator
// copies) as the record editor leaves it.
//
// Column layout, after an optional header row: the record number when the
// draft holds "RNumber"; "CTime", "Creator", "MTime", "Modifier", each when
// the draft holds it; then one column per field in "Fields" order (in merge
// mode only the fields the draft holds). Missing cells read as empty, extra
// cells are ignored; a cell that does not parse never fails the import.
#pragma once

#include <cstdint>
#include <string>

class HDBCSVFieldDraft;
class HDBCSVFieldProperties;
class HDBCSVReader;
class HDBField;
class HObject;

// The most records one import writes (HQVException 14013 for the next row).
inline constexpr int32_t kMaxCSVImportRecords = 100000;
inline constexpr int32_t kCSVImportBatchRows = 1000;

// Up to kCSVImportBatchRows rows of the reader into the database. With
// number the first cell is a record number (an integer text, else 0): the
// numbered pass skips rows below 1 and updates or makes the record of that
// number (13727 above 999999999); the other pass skips rows above 0 and
// makes new records. Counter counts the records written over all calls;
// the statistics may be null. 1 after a full batch that another row
// follows (the store then flushed and reloaded), 0 when the reader is
// exhausted. An update needs the write right on the record (13723). A
// "Creator" cell names the creator only for the administrator and the
// command-line job; anyone else's rows are theirs.
int ImportCSVRows(uint32_t did, HDBCSVReader& reader, bool withNumber, bool numberedPass, bool merge,
                  int32_t& counter, const HDBCSVFieldDraft& draft, HDBCSVFieldProperties* statistics);

// Both passes over the file (the second, for rows without a number, only
// with "RNumber" in the draft), the header row skipped in each when given:
// the count of records written. HServerException 101 when the file does
// not open.
int32_t ImportCSVFile(uint32_t did, const char* path, const char* charset, bool header, bool merge,
                      const HDBCSVFieldDraft& draft, HDBCSVFieldProperties* statistics);

// A cell's text stored into the record's field of that type id by the CSV
// rules of the type; the statistics may be null.
void SetFieldValueFromText(HObject* record, HDBField* field, int32_t type, const std::string& text,
                           HDBCSVFieldProperties* statistics);

// The records of a database just made from a form, from the file of the
// draft key (its column draft read too): HServerException 101 when the key
// names no file. The first pass gathers what the cells showed and the
// fields' settings follow it (ApplyCSVFieldProperties); the file is
// removed once the request commits. The count of records written.
int32_t ImportCSVIntoNewDatabase(uint32_t did, const char* draftKey, bool header, const char* charset);
// Number fields take "Decimal", URL fields "Alias", Date and DateTime
// fields "Text" from their entries; Radio, Select and CheckBoxList fields
// get the texts seen as their "Options", User fields the ids of the users
// so named (ASCII case ignored) in their "UIDs".
void ApplyCSVFieldProperties(uint32_t did, const HDBCSVFieldProperties& statistics);

// After an import that wrote records: each unique field (of the draft
// when given, else every field) holding a value twice raises HQVException
// 13952 with "DuplicateField" and "DuplicateFieldID" set.
void CheckCSVImportDuplicates(uint32_t did, const HDBCSVFieldDraft* draft);
// The notification of an import and its operation-log line (the
// command-line one when commandLine); nothing for a count of 0.
void ReportCSVImport(uint32_t did, int32_t count, bool commandLine);
