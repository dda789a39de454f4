// DBStoreClasses: which classes a database's own store may hold, so that a
// store file from outside (an uploaded database file) that carries objects
// of other applications (users, mails, schedules) or of no known class is
// refused before any of it is copied or loaded. Allowed are the classes the
// database application registers (noted as it registers them) and the
// object model's plain containers, records and B-tree maps that its stores
// are built of.
#pragma once

// Notes one class of the database application (its registration calls this).
void NoteDatabaseStoreClass(const char* className);
bool IsDatabaseStoreClass(const char* className);
// HQVException 13987 unless the SQLite store file at path opens and every
// record of it is of a class a database's store may hold.
void RequireDatabaseStoreClasses(const char* path);
