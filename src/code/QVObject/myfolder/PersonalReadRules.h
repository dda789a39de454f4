// Who may read what is kept per user: the files of the area "Personal"
// (below it one folder per user id: drafts, mail sources, uploads) are their
// user's and the administrator's; the objects of a personal store (folders,
// memos, drafts) are its owner's alone. The acting user is the login's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// path: "Personal", the user id in decimal, then the rest.
bool MayReadPersonalFile(const std::vector<std::string>& path);
// storeId: the user whose personal store holds the object.
bool MayReadPersonalObject(HObject* object, uint32_t storeId);
