// UserCsvImport: users added and changed from an uploaded CSV file, the
// administrator's from a posted form. Every row is read and checked first
// (UserCsvRows.h) and the duplicate accounts taken out; only then are the
// good rows written in file order, making the groups the file names on the
// way. A new user whose row gives no password ("*" or empty) gets a random
// one, which the report holds, so the administrator can hand it over; no
// user is ever made without a password. The writes are the request's: an
// error of a write ends the import and the request, which then stores
// nothing of it.
#pragma once

#include <string>
#include <vector>

#include "QVObject/common/CsvRowImport.h"

struct HUserImportReport {
    // rows, taken and lastLine; failures the rejected rows in file order.
    HCsvImportReport rows;
    // One note per taken row that made something the file did not give:
    // code 0, the label "Password <random password>" for a new user given
    // one, "Group <name>" for each group the row made.
    std::vector<HCsvRowFailure> notes;
};

// The file at path in the encoding (as HDraftCSVFile takes it); with
// hasHeader its first record is passed over. More than 100000 data rows is
// HQVException 14013 before anything is written. HServerException 10302
// for a file that does not open. report is filled as the import goes, also
// when an exception ends it (then the failing row is its last failure).
void ImportUserCSV(const char* path, const char* encoding, bool hasHeader, HUserImportReport& report);

// A random password of the installation's rules, from the system's random
// source; HServerException 101 when it gives none.
std::string MakeRandomPassword();
