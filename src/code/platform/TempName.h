// Names for new temporary files, in place of the Windows temporary-name call:
// the directory, the caller's prefix and random letters. The name is only a
// candidate; the caller creates the file exclusively and asks again on a clash.
#pragma once

#include <string>

// directory (taken as it is; the caller ends it with "/") + prefix + 8
// lower-case letters and digits from the system's random source.
std::string MakeTempName(const char* directory, const char* prefix);
