// The installation's user folder: the prefix of every data path of the
// foundation and the object model. The server sets it once at start; until
// then it is empty, and code that would make a data path must not guess one.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The user folder ending in "/", or the empty text before it is set.
const HBasicString<>& GetUserDirectory();
// Sets the user folder; a "/" is added when the folder does not end in a
// separator. Null or empty unsets it.
void SetUserDirectory(const char* folder);
