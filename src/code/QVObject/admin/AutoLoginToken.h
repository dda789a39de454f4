// The auto-login token of the mobile client's link: "name:issued:secret"
// (the app login name, the issue time in seconds, 40 lower-case hexadecimal
// digits of random secret) in the system's scrambled form, which the client
// reads from the link's "sa" value. The name may hold ":" itself, so the
// token is read from its end.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

void WriteAutoLoginToken(const char* name, int64_t issued, const char* secret, HBasicString<>& out);
// False for a text that is not a token: not a valid scrambled text, an
// empty name, an issue time that is not a decimal number below 10^18, or a
// secret that is not 40 lower-case hexadecimal digits.
bool ReadAutoLoginToken(const char* token, HBasicString<>& name, int64_t& issued, HBasicString<>& secret);
