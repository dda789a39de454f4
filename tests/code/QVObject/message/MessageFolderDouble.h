// Test double of the login user's personal folders as the message hooks see
// them: elements in a time-stamp map of the message store, each naming its
// folder in "TestFolder" ("Inbox", "Trash", "" for none).
#pragma once

#include <cstdint>
#include <map>

#include "objects/model/HObject.h"

struct FolderDouble {
    HObject* map = nullptr;
    std::map<uint32_t, HObject*> elements;
    HObject inbox;
    HObject trash;

    // Binds the folder hooks to this double (and Unbind resets every hook).
    void Bind();
    static void Unbind();
    // Files the login user's copy (sent or received) of the message of the
    // file dbid (0: the ordinary store) in a folder; the element's id.
    uint32_t File(HObject* message, bool sent, const char* folder, int32_t dbid);
};
