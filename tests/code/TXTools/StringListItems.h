// The texts of a string list as standard strings, so that tests compare
// whole lists in one readable expectation.
#pragma once

#include <string>
#include <vector>

#include "TXTools/strings/HStringList.h"

inline std::vector<std::string> ListItems(const HStringList& list)
{
    std::vector<std::string> items;
    for (auto* position = list.GetHeadPosition(); position;) {
        const HBasicString<>& item = list.GetNext(position);
        items.emplace_back(item.GetText(), item.GetLength());
    }
    return items;
}
