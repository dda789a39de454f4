// HDatabaseFileInfo: one store of a database manager's family: the SQLite
// store itself plus what the manager needs to choose among its stores: the
// mode to open it in, its name and key, the size and times of its file as
// last seen, and how and when the manager last tried to open it.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HSQLiteDatabase.h"

struct HDatabaseFileInfo : public HSQLiteDatabase {
    // The last open result.
    enum : int { kNotTried = 0, kOpened = 1, kBusy = 2, kFailed = 3 };

    // Takes the size and times of the file at path; a missing file or a
    // folder leaves them 0 and answers false.
    bool Stat(const char* path);
    // The file was there when last looked at.
    bool HasFile() const { return size != 0 || changeTime != 0; }

    int openMode = 0;
    // The file name before the key ("message" for "message3").
    HBasicString<> fileName;
    // Place in the manager's list.
    int index = 0;
    HValue key;
    int64_t size = 0;
    int64_t modifiedTime = 0;
    int64_t changeTime = 0;
    int lastOpenResult = kNotTried;
    // Seconds since 1970 (GetNow).
    int32_t lastOpenTime = 0;
};
