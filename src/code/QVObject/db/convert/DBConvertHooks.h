// DBConvertHooks: what the last conversion step needs of the program above
// the database application: the main store given up so that its file can
// be replaced, and the administrator settings. Unbound, the main store is
// not replaced and the administrator settings stay as they are.
#pragma once

struct HDBConvertHooks {
    // Closes the main store without writing it; the next use opens the file
    // anew. False when it stays open.
    bool (*closeMainStore)() = nullptr;
    // Reads the administrator settings, switches their "User" and "Guest"
    // entries off and writes them back; false when they cannot be written.
    bool (*closeAdministrationToUsers)() = nullptr;
};

HDBConvertHooks& GetDBConvertHooks();
