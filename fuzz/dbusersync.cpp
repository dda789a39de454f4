// The user and group documents another product pushes, of any bytes: each
// parses or fails with 11002 (not readable, or a document type) or 11015
// (no root, no user, an entry without its key or name), and every entry it
// answers holds its foreign key and name.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/dbcommand/HDBUserSyncData.h"
#include "TXTools/process/HException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
    HDBUserSyncData sync;
    try {
        if (data[0] & 1) {
            sync.ParseGroups(xml);
        } else {
            sync.ParseUsers(xml);
            FUZZ_CHECK(!sync.users.empty());
        }
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 11002 || error.GetCode() == 11015);
        return 0;
    }
    for (const HDBUserSyncUser& user : sync.users)
        FUZZ_CHECK(!user.foreignKey.empty() && !user.name.empty());
    for (const HDBUserSyncGroup& group : sync.groups)
        FUZZ_CHECK(!group.foreignKey.empty() && !group.name.empty());
    return 0;
}
