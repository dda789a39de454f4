// The kinds of notification events: each kind's queue-file prefix and the
// event word written on the record's first line.
#pragma once

#include <string>

constexpr int kAlertKindCount = 19;

// The prefix of kinds 0 to 18, else null.
const char* GetAlertKindPrefix(int kind);
// The event word of the kind under the sub-type, else null.
const char* GetAlertEventWord(int kind, int subtype);
// The scan pattern of the kind: its prefix followed by "*.msg"; empty for an
// unknown kind.
std::string GetAlertKindPattern(int kind);
