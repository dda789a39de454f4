// Lookup of a name in a constant table of names and values, as the
// applications use for keyword arguments ("asc" -> 1 and so on).
#pragma once

#include <cstdint>

struct StringTableEntry {
    const char* name;       // null ends a table read without a count
    int32_t value;
    int32_t caseSensitive;  // nonzero: byte for byte; else ASCII case-insensitive
};

// The value of the first entry whose name equals key (within count entries
// when count is not negative), else defaultValue.
int32_t LookupStringTable(const StringTableEntry* table, const char* key, int32_t defaultValue, int count);
