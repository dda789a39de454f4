// The questions the rest of the database application asks before it reads,
// changes or deletes a stored object, for the logged-in user. Each looks at
// the object's own "Access" setting (class "DBAccess") and never makes one:
// an object without it is open to everybody and to no creator in
// particular.
#pragma once

#include <cstdint>

class HObject;

bool IsObjectReadable(HObject* object);
bool IsObjectWritable(HObject* object);
bool IsObjectDeletable(HObject* object);
bool IsObjectFullyAllowed(HObject* object);
// The setting exists and grants its records' creators the right.
bool IsReadableByCreator(HObject* object);
bool IsWritableByCreator(HObject* object);
bool IsDeletableByCreator(HObject* object);

// Whether the logged-in user may read the records the object's setting
// protects: the setting allows it, or the user administers the database,
// or (with creatorOnly) the setting lets creators read their own.
bool CanReadRecords(uint32_t did, HObject* object, bool creatorOnly);
bool CanReadRecordsOf(HObject* object, bool creatorOnly);
bool CanReadRecordsByDID(uint32_t did, bool creatorOnly);

// Whether the request may create a folder or a database in the
// application ("DB"/"System"'s "AccessCreate", else "CreateAccess" for
// guests).
bool CanCreateFolder();
bool CanCreateDatabase();

// Before a change to a database's design (fields, relations): the acting
// user administers it, else HServerException 10102 for a guest and 10103
// for anybody else.
void RequireDatabaseDesignRight(uint32_t did);
