// Small texts of the database application's settings pages.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The text without any "%" and then without any "F" (the field references
// of notification mail texts).
HBasicString<> StripFieldRefMarks(const char* text);
// The fixed 15 stars a settings page shows in place of a stored password,
// the same for every password, so that not even a bit of it is shown.
const char* GetPasswordPlaceholder(const char* password);
