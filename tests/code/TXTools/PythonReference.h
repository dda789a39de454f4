// Moved to tests/support, which is on every test's include path: write
// #include "PythonReference.h". This file only keeps older includes building.
#pragma once

#include "../../support/PythonReference.h"
