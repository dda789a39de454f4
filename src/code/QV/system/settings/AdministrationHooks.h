// The applications' parts of two administration steps of the root object,
// bound at program start: removing a deleted user's data from each
// application, and bringing stored data up to this version on the first
// run after installation. A part that no application has bound does
// nothing.
#pragma once

#include <cstdint>

struct HUserDataHooks {
    // The user's hidden cabinet folder: its files to the trash, then the
    // empty folder deleted.
    void (*removeCabinetFolder)(uint32_t userID) = nullptr;
    // The user's address cards.
    void (*removeAddressCards)(uint32_t userID) = nullptr;
    // The user's time-card and presence status files.
    void (*removeStatusFiles)(uint32_t userID) = nullptr;
    // The user's notification queue folder, queued for removal.
    void (*removeAlertQueue)(uint32_t userID) = nullptr;
};

struct HFirstRunHooks {
    // "Config" brought to this version's values.
    void (*upgradeConfig)() = nullptr;
    // The mail accounts of the older single-account form moved to each
    // user's account list; runs with upgradeConfig.
    void (*upgradeMailAccounts)() = nullptr;
    // The stored data brought to the current scheme.
    void (*upgradeScheme)() = nullptr;
    // Every data patch of this version recorded as applied.
    void (*recordAppliedPatches)() = nullptr;
    // What earlier builds of this program could store damaged, repaired;
    // sound data is left as it is, so it runs on every first run.
    void (*repairStoredData)() = nullptr;
};

HUserDataHooks& GetUserDataHooks();
HFirstRunHooks& GetFirstRunHooks();
