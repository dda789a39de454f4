// The entries of a field's value index as comparable texts, for tests that
// check an index is left as it was.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "DBIndexTestSupport.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "TXTools/values/HValue.h"

// A value as a comparable text: its tag and its text form.
inline std::string Shown(const HValue& value)
{
    return std::to_string(value.GetTag()) + ":" + std::string(value.GetString() ? value.GetString() : "");
}

using IndexEntries = std::multiset<std::pair<std::string, uint32_t>>;

// Every (key, record id) of the index, whatever its walk flags.
inline IndexEntries EntriesOf(HDBIndexMap* index)
{
    IndexEntries entries;
    HBTreeFlagsScope<HDBIndexItem> flags(index);
    index->SetEmptyKeyStarts(1);
    if (!index->Seek(HValue::GetNullValue(), 0))
        return entries;
    while (index->HasNextEntry()) {
        HDBIndexItem* item = index->GetRoot()->Next(nullptr);
        HValue key;
        item->GetKeyValue(key);
        entries.emplace(Shown(key), item->GetID());
    }
    return entries;
}

