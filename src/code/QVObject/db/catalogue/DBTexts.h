// Small texts of the database application's settings pages.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The text without any "%" and then without any "F" (the field references
// of notification mail texts).
HBasicString<> StripFieldRefMarks(const char* text);
// The fixed 15 characters a settings page shows in place of a stored
// password: dashes when its first byte is even, stars when it is odd or the
// password is null or empty. Nothing of the password itself is shown.
const char* GetPasswordPlaceholder(const char* password);
