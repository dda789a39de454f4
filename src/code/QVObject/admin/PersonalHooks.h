// PersonalHooks: what the personal settings need of the program shell,
// bound at program start (the shell's libraries sit above this one): the
// removal of a thumbnail folder, whether the signed-in user may read a
// stored file or a custom database's record file, and whether a custom
// database exists. Unbound, a thumbnail removal fails, no file may be read
// and no database exists, so a missing binding never passes for success.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

struct HPersonalHooks {
    // Removes the folder of that name below the thumbnail folder with its
    // contents; true when it is gone or never was there.
    bool (*removeThumbnails)(const char* name) = nullptr;
    // The file of folder/id1 (then /id2 when not 0) below the file folder,
    // by the read rule of its area.
    bool (*mayReadStoredFile)(const char* folder, uint32_t id1, uint32_t id2) = nullptr;
    bool (*databaseExists)(uint32_t databaseID) = nullptr;
    // The full path of file fileID of the field of the database's record
    // of that number, when the record holds that file and the signed-in
    // user may read the record; false, path empty, otherwise.
    bool (*readableRecordFile)(uint32_t databaseID, uint32_t recordNumber, uint32_t fieldID, uint32_t fileID,
                               HBasicString<>& path) = nullptr;
};

HPersonalHooks& GetPersonalHooks();
