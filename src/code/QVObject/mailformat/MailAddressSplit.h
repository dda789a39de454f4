// One address entry of a received header taken apart into display name and
// address, the way the address book, the mail history and the stored mail
// read To, Cc and From texts. The split is positional (first brackets,
// first quotes) rather than a full address grammar, which keeps odd entries
// written by old mail software readable.
#pragma once

#include "TXTools/strings/HBasicString.h"

// name is left untouched when the entry has no name part.
void SplitMailAddress(const char* text, HBasicString<>& name, HBasicString<>& address);

// Both emptied first; the name is then decoded (RFC 2047 words, raw
// ISO-2022-JP), unquoted, escaped for re-use in a header ('"', '(', ')' and
// '\' get a backslash), repaired and NFC-normalised.
void SplitAndDecodeMailAddress(const char* text, HBasicString<>& name, HBasicString<>& address);
