// PendingDatabaseRemovals: files and folders of the database application
// that may go only once the request's stores have committed (a store file
// half made, the folders of a deleted database or field). The database
// application fills them during the request; the data system carries them
// out after the commit and ignores their failures.
#pragma once

#include <vector>

#include "TXTools/strings/HBasicString.h"

struct PendingDatabaseRemovals {
    // A store file, with its SQLite companions; with storeMirror its ".mrr"
    // mirror journal as well.
    HBasicString<> storeFile;
    bool storeMirror = false;
    // More store files, each with its SQLite companions.
    std::vector<HBasicString<>> storeFiles;
    // Store files made during the request, removed with their companions
    // when the request ends without committing: no store is left that no
    // catalogue entry names.
    std::vector<HBasicString<>> newStoreFiles;
    // Removed with their contents.
    HBasicString<> folder;
    std::vector<HBasicString<>> folders;
    // Emptied, the folder itself kept.
    HBasicString<> contentsFolder;
};

// The process's entries (one request a process).
PendingDatabaseRemovals& GetPendingDatabaseRemovals();
