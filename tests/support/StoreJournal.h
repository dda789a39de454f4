// Whether a store's rollback journal is hot: its header carries the magic
// that SQLite writes once the journal is synced for a commit and clears when
// the commit ends (persistent journal mode). A process killed meanwhile
// leaves a transaction that the next opener rolls back.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

inline bool IsStoreJournalHot(const std::string& store)
{
    static const unsigned char magic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::ifstream journal(store + "-journal", std::ios::binary);
    char header[sizeof magic] = {};
    return journal.read(header, sizeof header) && std::memcmp(header, magic, sizeof magic) == 0;
}
