// UserCsvRows: the rows of the user CSV import, read and checked whole
// before any user is written, and the duplicate accounts among them. A row
// is a change of a stored user when its first column is that user's id,
// else a new user. Duplicates are found in one pass over the good rows in
// file order, against a set of the accounts taken so far and a map of the
// stored accounts, so the check is linear in the rows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QVObject/common/CsvRowImport.h"

struct HImportUser {
    uint32_t userID = 0;   // column 1 as a number, 0 when it is not one
    uint32_t storedID = 0; // the stored user the row changes, 0 for a new user
    int32_t line = 0;      // the record's number, the header counted, from 1
    int code = 0;          // 0 while the row is good
    std::string name;
    std::string account;
    std::string yomi;
    std::string mail;
    std::string url; // trimmed of ASCII blanks
    std::string tel;
    std::string password; // "*" keeps a stored user's password
    std::string topGroup;
    std::vector<std::string> groups; // the non-empty names of columns 10 on
};

// The row's columns, checked in column order; the first failing check sets
// code and ends the reading: 10204 blank name, 14007 a line break in the
// name, 14003 a reading that is not kana, 14005 a URL scheme not allowed.
HImportUser ReadImportUser(const HCsvRow& row, int32_t line);

// The stored accounts: each non-empty "Account" with the ids of the users
// that have it.
using HStoredAccounts = std::unordered_map<std::string, std::vector<uint32_t>>;

// Every good row whose non-empty account (letter case counts) is that of an
// earlier good row, or the stored account of a user other than the row's
// own, gets 14102 and stops being good. Answers the good rows' indexes in
// file order.
std::vector<size_t> MarkDuplicateAccounts(std::vector<HImportUser>& rows, const HStoredAccounts& stored);
