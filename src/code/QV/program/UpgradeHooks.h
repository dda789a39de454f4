// The applications' steps of the data upgrades, bound at program start:
// the mail application's part (the older "DenyMailUse" switch, the OAuth
// server presets, the single-account form), the mobile client's switches,
// the personal top page's design and list columns, the workflow managers'
// refresh and the database start menu entry, and the first run's
// configuration and scheme upgrades and its repair of cabinet folders
// that earlier builds let go without a name.
#pragma once

void InstallUpgradeHooks();
