// HDBDraftKey: the key of a draft the database application keeps between
// requests. Its text begins with the digit of one of three slots that take
// turns by the hour, so that drafts left behind in a slot can be dropped
// when its turn comes round again without any record of which keys exist.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"

class HDBDraftKey {
public:
    // A key read from text: a non-empty text that stays below the folder it
    // names (IsSafePath) and begins with the digit 1, 2 or 3 is that slot's
    // key; any other text gives the empty key of slot 0.
    explicit HDBDraftKey(const char* text);

    int32_t GetSlot() const { return m_slot; }
    const HBasicString<>& GetText() const { return m_text; }

    // The slot of keys made at that moment (seconds since 1970): the hour
    // of the day in UTC modulo 3, plus 1.
    static int32_t GetCurrentSlot(int32_t now);
    // The slot whose turn follows (3 is followed by 1).
    static int32_t GetNextSlot(int32_t slot) { return slot >= 3 ? 1 : slot + 1; }

private:
    int32_t m_slot = 0;
    HBasicString<> m_text;
};
