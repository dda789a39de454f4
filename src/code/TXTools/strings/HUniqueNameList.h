// HUniqueNameList: hands out names that differ from the ones handed out
// before, as for the entries of one zip archive: a repeated name gets a
// counter inserted before its extension ("a.txt", "a (2).txt").
#pragma once

#include <vector>

#include "TXTools/strings/HBasicString.h"

class HUniqueNameList {
public:
    HUniqueNameList() = default;

    // unique = name when no earlier request was the same name; otherwise
    // name with " (n)" before its last '.' (or at its end), n being 1 + the
    // number of requests from the first equal one on. The requested name
    // is recorded, not the unique one.
    void AddUnique(const char* name, HBasicString<>& unique);

private:
    std::vector<HBasicString<>> m_names;
};
