// MailAccountImport: one row of the administrator's CSV import of users'
// mail accounts. Columns: user id (0: look the user up by name), user name,
// account id, mail server id, one column not read, mail address, login
// name, password, SMTP login name, SMTP password, keep-on-server flag,
// suspended flag. A password that begins with "*" is the form's mask and
// keeps the stored one; passwords are stored sealed like every account's.
#pragma once

#include "QVObject/common/CsvRowImport.h"

// The administrator's, from a posted form (10102, 10104, 14011).
// HServerException 10201 for a login name over 100 bytes or a password over
// 64, checked before anything changes. A row for an unknown user or a
// missing or suspended server is skipped. Answers 0.
int ImportMailAccountRow(const HCsvRow& row);
