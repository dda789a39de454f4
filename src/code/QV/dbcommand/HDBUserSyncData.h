// The users and groups another product of the maker pushes to this system,
// as two XML documents ("/users/user" with "foreign_key", "name",
// "password", "email" and "groups/group"; "/groups/group" with
// "foreign_key" and "name"). The documents come from outside: they are read
// without network access and without entity expansion, and one that
// declares a document type is refused as unreadable.
#pragma once

#include <string>
#include <vector>

struct HDBUserSyncUser {
    std::string foreignKey;
    std::string name;
    std::string password;  // read, never used: passwords stay this system's
    std::string email;
    std::vector<std::string> groupKeys;
};

struct HDBUserSyncGroup {
    std::string foreignKey;
    std::string name;
};

struct HDBUserSyncData {
    std::vector<HDBUserSyncUser> users;
    std::vector<HDBUserSyncGroup> groups;

    // HServerException 11002 for a document that does not parse (or has a
    // document type), 11015 for a missing root, no user, or an entry
    // without its foreign key or name.
    void ParseUsers(const std::string& xml);
    // The same for groups; a root without groups is allowed.
    void ParseGroups(const std::string& xml);
};
