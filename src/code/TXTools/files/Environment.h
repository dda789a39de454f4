// The process environment as UTF-8 text through a process-wide cache: a
// variable is read from the environment once and then answered from the
// cache, and PutEnv updates cache and environment together. A change made
// with the C library's own calls is therefore not seen by GetEnv.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The variable's value in value (repaired where it is not valid UTF-8) and
// its text; null, with value emptied, when the variable is not set. A
// variable set to nothing answers the empty text.
const char* GetEnv(const char* name, HBasicString<>& value);

// assignment is "name=value" (split at the first "="): the cache and the
// environment take the value; an empty value removes the variable from the
// environment while the cache answers the empty text. 0 on success; -1 for
// a text without "=" or with an empty name, which changes nothing.
int PutEnv(const char* assignment);
