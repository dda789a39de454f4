// The file name of a Content-Disposition header: control characters made
// harmless, shortened to what browsers accept (counted in UTF-16 units, the
// extension kept where it fits) and encoded as an RFC 5987 ext-value.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The name cut to limit UTF-16 units (never inside a character). A longer
// name with an extension keeps ".extension" when that is shorter than the
// limit; otherwise its dots are dropped before the cut.
HBasicString<> ShortenFileName(const char* name, int limit);
// The encoded name: controls become '_', the name is cut to 200 units (60
// for a non-ASCII name sent to Chrome on Android), then every byte other
// than a letter, digit or one of !#$&+-.^_`|~ is written as %XX.
HBasicString<> EncodeDispositionFileName(const char* name, bool androidChrome);
