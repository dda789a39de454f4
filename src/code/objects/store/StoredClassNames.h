// The class names an SQLite store's records carry, read from each record's
// envelope (StoredRecord.h) without making an object: a file from outside
// can be judged by what it holds before any of it is loaded or copied.
#pragma once

#include <set>
#include <string>

class HSQLiteDatabase;

// Adds the class name of every record of the open store to names; false
// when a record cannot be read or its envelope is damaged or names another
// id than its row.
bool ListStoredClassNames(HSQLiteDatabase& store, std::set<std::string>& names);
