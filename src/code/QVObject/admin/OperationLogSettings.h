// The operation log's settings and day files as the administration pages
// change them: each call is the administrator's alone (HServerException
// 10102 for a guest, 10104 for anybody else); the changes also need a
// posted form (HQVException 14011), since a page of another site must not
// switch the audit trail off or delete it.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDate.h"

class HValue;

// Deletes the day files dated before the date; 1.
int DeleteLogFilesBefore(const HDate& date);
// Deletes the files outside the store limit, then sends the day files from
// one date to the other to the response; whether the logger succeeded.
bool PurgeOldLogFiles(const HValue& from, const HValue& to);
bool GetLogStoreLimit(HBasicString<>& limit);
bool SetLogStoreLimit(const char* limit);
bool IsLogEnabled(const char* application, const char* operation);
bool SetLogEnabled(const char* application, const char* operation, bool on);
