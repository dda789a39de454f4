// The names of the plain files of one queue folder, from one listing: a
// reader lists a folder once per processing call and picks each kind's
// names from that list.
#pragma once

#include <string>
#include <vector>

// The file names (no folders) of folder, in name order; false, with names
// empty, when the folder cannot be read.
bool ListQueueFolder(const std::string& folder, std::vector<std::string>& names);
