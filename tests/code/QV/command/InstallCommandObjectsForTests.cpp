// The test program's system objects answer "Command" as the program's do:
// the program entry binds the module table before the first request.
#include "QV/command/HQVCommand.h"

namespace {

const bool g_installed = (InstallCommandObjects(), true);

} // namespace
