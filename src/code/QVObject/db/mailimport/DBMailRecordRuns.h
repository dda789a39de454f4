// The runs of a database's mail-to-record import as a request starts them:
// receiving and writing the records, deleting chosen mails on the server,
// and counting the waiting mails at most once per check interval. Each run
// holds the database's receive lock ("DB"/<id>/receive below the file
// folder; HMailException 11301 while another request holds it) and may be
// started by a logged-in user (HServerException 10102 for a guest) whom the
// settings' own "Access" admits, on settings that are switched on
// ("IsValid"; HQVException 13680 otherwise). Receiving and deleting on the
// server also need the right to make records (13724). Every check runs
// before the server is reached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One import; the number of records written. The session's results
// (DBMailRecordForms.h KeepMailReceiveResults; HServerException 101
// without a session) and the settings' "ReceivedInfo" are brought up to
// date.
int32_t ReceiveMailRecords(uint32_t did);
// The mails of those unique ids deleted on the server; their number.
int32_t RemoveMailRecordMails(uint32_t did, const std::vector<std::string>& uids);
// The number of mails waiting on the server, asked at most once per
// "NewMailCheckInterval" minutes (the stored count in between, -1 when there
// is none); -1 without an interval and for any failure of the exchange.
int32_t CheckNewMailRecordMails(uint32_t did);
