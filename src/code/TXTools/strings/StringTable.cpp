// LookupStringTable: a linear walk; the tables are a handful of keywords.
#include "TXTools/strings/StringTable.h"

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"

// Walks the table in order and returns at the first match, so the earlier of two matching entries
// wins.
int32_t LookupStringTable(const StringTableEntry* table, const char* key, int32_t defaultValue, int count)
{
    if (table == nullptr || key == nullptr)
        return defaultValue;
    // With a negative count only a null name ends the walk; a null name also ends a counted one
    // early.
    for (int i = 0; count < 0 || i < count; ++i) {
        const StringTableEntry& entry = table[i];
        if (entry.name == nullptr)
            break;
        const bool equal = entry.caseSensitive ? std::strcmp(entry.name, key) == 0 : StrICmp(entry.name, key) == 0;
        if (equal)
            return entry.value;
    }
    return defaultValue;
}
