// The latest what's-new entry of one personal folder, for the notification
// lists: the folder's "WhatsNew" map and its first entry with that entry's
// "MTime", "OutTime" and "DeleteTime".
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"
#include "objects/model/HItems.h"

class HObject;

struct HSmartLastElement {
    std::string folderName;  // for a special folder
    uint32_t folderID = 0;   // for a user folder
    HObject* map = nullptr;
    HObject* entry = nullptr;
    int32_t mtime = 0;
    HValue outTime;
    HValue deleteTime;
};

// folderName null: the user folder of that id. 1 when an element was added;
// 0 for no folder, or a what's-new map that is missing or empty.
int GetFolderWhatsNewHead(HItems<HSmartLastElement>& list, const char* folderName, uint32_t folderID);
