// The registered commit hooks of the SQLite stores (see HStoreCommitHook.h).
#include "objects/store/HStoreCommitHook.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<HStoreCommitHook*>& Hooks()
{
    static std::vector<HStoreCommitHook*> hooks;
    return hooks;
}

} // namespace

void AddStoreCommitHook(HStoreCommitHook* hook)
{
    std::vector<HStoreCommitHook*>& hooks = Hooks();
    if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

std::span<HStoreCommitHook* const> GetStoreCommitHooks()
{
    return Hooks();
}
