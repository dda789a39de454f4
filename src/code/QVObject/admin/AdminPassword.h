// The administrator password as the operator sets it from the command line:
// a random first one for a new installation, and a new one when it is lost.
// Only its salted digest is stored, with the given time as its set time;
// the access list of the admin data file is kept.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

// When no administrator password is stored yet: password becomes a fresh
// random one of letters and digits, its digest is stored, and the result is
// true. With a password stored nothing changes and the result is false.
// HToolsException 3 when the file cannot be written; HToolsException 1 when
// the system has no randomness to give.
bool SetFirstAdminPassword(HBasicString<>& password, int32_t setTime);
// Stores the digest of the password over the one stored; false (nothing
// written) for an empty password. HToolsException as above.
bool SetAdminPassword(const char* password, int32_t setTime);
