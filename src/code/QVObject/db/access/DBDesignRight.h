// The right to change a database's design: its access settings, fields,
// views, form views, sort definitions and other settings. The check runs
// before anything is written, so a refused request changes nothing.
#pragma once

#include <cstdint>

class HObject;

// A command-line job passes. HServerException 10102 for a guest; the code
// 13776 (thrown as an integer, as the access gate raises it) for a user who
// neither administers the system nor holds the database's "EditAccess".
void RequireDesignRight(uint32_t did);
// The same for the database whose store holds the object; an object of the
// main store (folders, the catalogue's "System") needs the administrator
// (10104). The logged-in user's own graph being edited ("DBGraph" below
// "Draft"/"DB" of his personal object) is his to change.
void RequireDesignRightOf(HObject* object);
