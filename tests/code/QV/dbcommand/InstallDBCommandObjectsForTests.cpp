// The test program's module table answers the database application's names
// as the program's does: the program entry binds them before the first
// request.
#include "QV/dbcommand/HDBCommandObjects.h"

namespace {

const bool g_installed = (InstallDBCommandObjects(), true);

} // namespace
