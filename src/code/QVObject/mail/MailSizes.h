// The running size counters of a user's mail (received mails, sent mails,
// drafts) on the personal mail object, so the total is known without walking
// the mails. Each is a 64-bit byte count stored as two unsigned 32-bit parts
// beside the older 32-bit value, which older readers still use.
#pragma once

#include <cstdint>

uint64_t GetReceptSize();
uint64_t GetSentSize();
uint64_t GetNoteSize();
// Adds size to, or subtracts it from, the first counter whose flag is set; a
// subtraction below 0 gives 0. Every change of a counter goes through here.
void AdjustMailSize(bool isReceived, bool isSent, bool isNote, bool subtract, uint64_t size);
