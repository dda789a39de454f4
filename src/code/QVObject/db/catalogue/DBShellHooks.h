// DBShellHooks: what the database application needs of the program shell
// above it (the data system's database stores, the server's command-line
// state, the request's cookies), bound at start-up by the program. Unbound,
// no database store opens, the process is no command-line job and no cookie
// is read or written, so nothing is allowed for want of a binding.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HValue;

struct HDBShellHooks {
    // The root child "Database" of the database's store, opened once per
    // process in mode (-1 the data system's default, 1 read-only, 2
    // read-write); null when it cannot be opened or has no such child.
    HObject* (*openDatabaseStore)(uint32_t did, int mode) = nullptr;
    // Closes and forgets the database's opened store; nonzero when one was.
    int (*closeDatabase)(uint32_t did) = nullptr;
    // The id of the opened database store that holds the object; 0 for none.
    uint32_t (*getDatabaseID)(HObject* object) = nullptr;
    // The server runs without a web request (a batch job or the console).
    bool (*isCommandLine)() = nullptr;
    // The request's cookie of that name; false when there is none.
    bool (*getCookie)(const char* name, HBasicString<>& value) = nullptr;
    // Writes a cookie for the browser session, readable by page scripts.
    void (*setCookie)(const char* name, const char* value) = nullptr;
    // Adds or replaces a request parameter, the way error details reach
    // the error page.
    void (*setRequestParameter)(const char* name, const HValue& value) = nullptr;
    // qv.ini [UpperLimit] "CustomappRecordCount": the records one database
    // may hold; unbound, the setting's default.
    int32_t (*recordCountLimit)() = nullptr;
    // Makes the store file of a new database, its root child "Database"
    // empty, committed and closed; false (no file left) when it cannot be.
    bool (*createDatabaseStore)(uint32_t did) = nullptr;
    // The hosted edition's cloud mode.
    bool (*isCloudMode)() = nullptr;
    // [Limit] "MAKE_INDEX_UNIT": the records an index rebuild processes
    // between two commits; unbound, the setting's default.
    int32_t (*makeIndexUnit)() = nullptr;
    // Removes the thumbnails kept under the name (a path below the
    // thumbnail folder); false when they stay. Unbound, there are none.
    bool (*removeThumbnails)(const char* name) = nullptr;
};

// The hooks' answers where callers need no test of their own.
void SetDBRequestParameter(const char* name, const HValue& value);
int32_t GetDBRecordCountLimit();
int32_t GetDBMakeIndexUnit();
bool IsDBCloudMode();

HDBShellHooks& GetDBShellHooks();
