// The stored classes of the database application's catalogue and access
// settings and its field indexes, registered by class name so that stores
// can re-create them.
#pragma once

// Registers every class; calling it again changes nothing.
void RegisterDatabaseClasses();
