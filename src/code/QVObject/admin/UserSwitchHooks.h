// UserSwitchHooks: what the administration asks of the program when it
// works on other users' data: another user acting for a while, another
// user's personal store in place of the signed-in user's, and the request's
// stores and file actions carried out in the middle of the request. The
// program binds them; without a binding nothing can be switched.
#pragma once

#include <cstdint>

class HObject;

struct HUserSwitchHooks {
    // The user becomes the request's current user (null: nobody).
    void (*setCurrentUser)(HObject* user) = nullptr;
    // The current user's personal store, when open, committed and closed.
    void (*commitPersonalStore)() = nullptr;
    // The open personal store committed and closed and the user's opened
    // in its place, made when missing (HServerException 402 when it cannot
    // be); true when it holds its root "Personal".
    bool (*switchPersonalStore)(uint32_t userId) = nullptr;
    // The queued file actions run now rather than after the commit.
    void (*runFileActions)() = nullptr;
    // Every store committed (HServerException 403 when one fails) and
    // closed, the queued file actions run, then the user of that id acting
    // again with the stores opening anew as they are used (401 when he
    // cannot be had).
    void (*commitAndReopenStores)(uint32_t userId) = nullptr;
    // The open mode (1 read, 2 write) of a closed application store, for
    // when it opens next; false when it is open or there is none.
    bool (*setStoreMode)(const char* name, int mode) = nullptr;
};

void SetUserSwitchHooks(const HUserSwitchHooks& hooks);
const HUserSwitchHooks& GetUserSwitchHooks();
