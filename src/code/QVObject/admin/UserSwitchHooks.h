// UserSwitchHooks: what the administration asks of the program when it
// works on other users' data: another user acting for a while, and another
// user's personal store in place of the signed-in user's. The program binds
// them; without a binding nothing can be switched.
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
};

void SetUserSwitchHooks(const HUserSwitchHooks& hooks);
const HUserSwitchHooks& GetUserSwitchHooks();
