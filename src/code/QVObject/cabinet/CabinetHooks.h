// What the cabinet needs of the program shell, bound when the program
// starts: the content types of file names and the thumbnail folder.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

struct HCabinetHooks {
    // The main and sub type of a file-name extension (without its dot);
    // false when unknown. Unbound, every name is unknown.
    bool (*getMimeType)(const char* extension, HBasicString<>& mainType, HBasicString<>& subType) = nullptr;
    // Removes the thumbnails made of a file's bytes, which a new version
    // makes stale; unbound, none are kept.
    void (*removeThumbnails)(uint32_t fileID) = nullptr;
};
HCabinetHooks& GetCabinetHooks();
