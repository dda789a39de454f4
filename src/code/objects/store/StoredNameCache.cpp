// The table of recently read names (see StoredNameCache.h).
#include "objects/store/StoredNameCache.h"

#include <cstring>

#include "objects/store/StoredString.h"

uint32_t HStoredNameCache::SlotOf(const char* bytes, int32_t length)
{
    uint32_t hash = static_cast<uint32_t>(length);
    for (int32_t i = 0; i < length; ++i)
        hash = hash * 31 + static_cast<unsigned char>(bytes[i]);
    return (hash ^ (hash >> 8)) % kSlotCount;
}

bool HStoredNameCache::IsText(const HBasicString<>& text, const char* bytes, int32_t length)
{
    return length > 0 && text.GetLength() == length && std::memcmp(text.GetText(), bytes, static_cast<size_t>(length)) == 0;
}

void HStoredNameCache::Keep(const HBasicString<>& text, const char* bytes, int32_t length)
{
    if (length > kLongestKept || !IsText(text, bytes, length))
        return;
    HBasicString<>& slot = m_slots[SlotOf(bytes, length)];
    // A fresh string shares the text's buffer instead of copying it.
    slot.Release();
    slot = text;
}

HBasicString<> HStoredNameCache::Shared(const char* name)
{
    const auto length = static_cast<int32_t>(std::strlen(name));
    if (const HBasicString<>* known = Find(name, length))
        return *known;
    // Kept only when the name reads back as itself, so that a load of
    // malformed bytes still gets its repaired text.
    HBasicString<> decoded;
    DecodeStoredText(decoded, name, length);
    Keep(decoded, name, length);
    if (const HBasicString<>* known = Find(name, length))
        return *known;
    return HBasicString<>(name, length);
}
