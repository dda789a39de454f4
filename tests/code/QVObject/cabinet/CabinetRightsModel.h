// The rules of rights written out on their own, for the cabinet's model
// tests to hold the cabinet's answers against: a level reaches every right
// up to it; "All" holds for everybody, "Guest" for a visitor, "User" for
// every signed-in user, an entry for its user or for a group he is in.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "objects/access/HAccess.h"
#include "objects/model/HTarget.h"
#include "TXTools/values/HValue.h"
#include "objects/model/ObjectLookup.h"

struct ModelRights {
    int all = 0;
    int guest = 0;
    int user = 0;
    std::map<uint32_t, int> entries;  // user or group id to level
};

// Is the user (null: a guest), a member of those groups, denied the level?
inline bool ModelDenies(const ModelRights& rights, HTarget* user, const std::vector<uint32_t>& groups, int level)
{
    if (rights.all >= level)
        return false;
    if (!user)
        return rights.guest < level;
    if (rights.user >= level)
        return false;
    auto reaches = [&](uint32_t id) {
        auto found = rights.entries.find(id);
        return found != rights.entries.end() && found->second >= level;
    };
    if (reaches(user->GetID()))
        return false;
    for (uint32_t group : groups)
        if (reaches(group))
            return false;
    return true;
}

// Writes the rights as the object's "Access", as the system would, without
// a rights check.
inline void StoreModelRights(HObject* object, const ModelRights& rights)
{
    auto* access = dynamic_cast<HAccess*>(GetChildObject(object, "Access", IFACE_TARGET, HAccess::kClassName));
    access->RemoveAllValues();
    for (const auto& [name, level] : {std::pair{"All", rights.all}, {"Guest", rights.guest}, {"User", rights.user}})
        if (level)
            access->SetProperty(name, level);
    for (const auto& [id, level] : rights.entries)
        access->SetValue(id, HValue().SetInt(level));
}
