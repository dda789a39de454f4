// The applications' steps of the data upgrades (HSystemLogic's scheme,
// configuration and old-store upgrades) that the root object's library
// cannot reach itself, bound at program start. A step that no application
// has bound does nothing, except where its comment says otherwise.
#pragma once

#include <cstdint>

struct HUpgradeSteps {
    // --- The whole installation's scheme.
    // The mail entry in the system start menu, after the personal folders'.
    void (*addSystemMailStartMenu)() = nullptr;
    // out = the mail configuration's older "DenyMailUse", which is removed;
    // false when it was not set.
    bool (*takeDenyMailUse)(int32_t& out) = nullptr;
    // The mobile client's settings: "Basic" is switched on, and a module's
    // switch for the mobile client.
    bool (*isMobileBasicEnabled)() = nullptr;
    void (*setMobileModuleEnabled)(const char* module, bool on) = nullptr;
    void (*upgradeMessageStores)() = nullptr;
    void (*upgradeReportAttachments)() = nullptr;
    void (*upgradeProjectDocuments)() = nullptr;
    // The database application's update of each database.
    void (*updateDatabases)() = nullptr;
    void (*refreshSharedCalendars)() = nullptr;

    // --- One user's part, with that user logged in.
    // Mail folders, filters and mails out of the personal folders.
    void (*convertMailFolders)() = nullptr;
    void (*removeRetiredHeaderMenus)() = nullptr;
    void (*dropRetiredTopPageDesign)() = nullptr;
    void (*removeDenyNetSearch)() = nullptr;
    void (*halveListColumns)() = nullptr;
    // The relations of the personal folders repaired; an HToolsException
    // with cause 1 says the folders could not be repaired.
    void (*repairFolderRelations)() = nullptr;

    // --- The hosted edition's scheme: the OAuth mail-server presets, each
    // added only when its provider has no server yet.
    void (*addGmailPreset)() = nullptr;
    void (*addExchangeOnlinePreset)() = nullptr;

    // --- The configuration of older program versions.
    // The managers of every workflow form refreshed.
    void (*refreshWorkFlowManagers)() = nullptr;
    // Mail accounts and servers in their current form.
    void (*upgradeMailAccounts)() = nullptr;
    // The database application's entry in the system start menu.
    void (*addDatabaseStartMenu)() = nullptr;

    // --- The older separate database product's data.
    // The database application's converter chain. Unbound, the old stores
    // cannot be converted and the conversion refuses to start.
    void (*convertOldDatabases)() = nullptr;
    // The database application's connection mode (1 to 5); unbound, the
    // users' stores are converted whenever the versions ask for it.
    int32_t (*getDBConnectMode)() = nullptr;
};

HUpgradeSteps& GetUpgradeSteps();
