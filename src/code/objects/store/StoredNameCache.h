// HStoredNameCache: the names a store has lately read from its records, so
// that the thousands of objects that repeat the same property, child and
// class names decode each name once and share one text buffer instead of
// holding a copy each. A direct-mapped table: each slot keeps the last name
// whose stored bytes hashed to it, so the table never grows with the number
// of distinct names. Only names whose text is exactly their stored bytes are
// kept (well-formed UTF-8 of the current form), so a hit needs no decoding.
// Names that objects are given in memory are shared through the same table.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HStoredNameCache {
public:
    // The text read from these stored bytes, or null when not kept.
    const HBasicString<>* Find(const char* bytes, int32_t length) const
    {
        const HBasicString<>& kept = m_slots[SlotOf(bytes, length)];
        return IsText(kept, bytes, length) ? &kept : nullptr;
    }
    // Keeps text, the decoded form of the stored bytes, when it equals them.
    void Keep(const HBasicString<>& text, const char* bytes, int32_t length);
    // A string of the name that shares the kept text, keeping the name when
    // it is new: for names that new objects enter by the thousand.
    HBasicString<> Shared(const char* name);

private:
    static constexpr uint32_t kSlotCount = 256;
    // Longer names are rare and not worth a slot.
    static constexpr int32_t kLongestKept = 64;

    static uint32_t SlotOf(const char* bytes, int32_t length);
    static bool IsText(const HBasicString<>& text, const char* bytes, int32_t length);

    HBasicString<> m_slots[kSlotCount];
};
