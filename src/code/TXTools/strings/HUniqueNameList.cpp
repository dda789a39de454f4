// HUniqueNameList: a linear search over the requests so far; one archive
// holds a few hundred names at most.
#include "TXTools/strings/HUniqueNameList.h"

#include <cstring>

#include "TXTools/strings/NoCaseText.h"

void HUniqueNameList::AddUnique(const char* name, HBasicString<>& unique)
{
    const char* text = name != nullptr ? name : "";
    size_t first = 0;
    while (first < m_names.size() && std::strcmp(m_names[first].GetText(), text) != 0)
        ++first;
    if (first == m_names.size()) {
        unique = text;
    } else {
        const long counter = static_cast<long>(m_names.size() - first) + 1;
        const int dot = FindLastCharIndex(text, '.');
        if (dot < 0)
            unique.Format("%s (%ld)", text, counter);
        else
            unique.Format("%.*s (%ld)%s", dot, text, counter, text + dot);
    }
    m_names.emplace_back(text);
}
