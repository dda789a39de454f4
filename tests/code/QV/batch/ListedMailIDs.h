// The ids of the mails an element map lists, in its order, as texts: what
// the job tests compare with the mails' files after a run.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HIterator.h"

inline std::vector<std::string> ListedMailIDs(HTimeStampMap& map)
{
    HValue on;
    map.SetProperty("CanIterate", on.SetInt(1));
    std::vector<std::string> ids;
    for (HIterator* it = map.Iterate(); it && it->HasNext();) {
        if (HObject* element = it->GetNext())
            ids.push_back(std::to_string(element->GetID()));
    }
    return ids;
}

// The lines of a test's notes, one id a line.
inline std::vector<std::string> NotedLines(const std::string& notes)
{
    std::vector<std::string> lines;
    std::istringstream in(notes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
