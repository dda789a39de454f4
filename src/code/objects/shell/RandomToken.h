// Random tokens for links and forms that must not be guessed: 40 lower-case
// hexadecimal digits, 20 numbers from 0 to 254 written as two digits each.
#pragma once

#include "TXTools/strings/HBasicString.h"

// out becomes a new token; the empty text when the system's random source
// fails (never a predictable token).
void MakeRandomToken(HBasicString<>& out);
