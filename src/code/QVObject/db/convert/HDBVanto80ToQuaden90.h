// HDBVanto80ToQuaden90: the last step of the conversion chain, the only
// converter the rest of the program calls. It brings the database
// application's stores to version 9, the layout inside the groupware:
// access settings lose their "Guest" and "User" grants, ids of the
// stand-alone product's users and groups become the groupware's (mode 5),
// and the stand-alone product's system settings and files are taken over
// as the connection mode says. A file of the stand-alone product is deleted
// only once what it held has been taken over, so a step that fails leaves
// the old file to be taken over again.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/convert/HDBConverter.h"

class HDBVanto80ToQuaden90 : public HDBVanto70ToVanto80 {
public:
    void ConvertApplication(HObject* inner) override;
    void PrepareRoot(HObject* root) override;
    void ConvertRoot(HObject* root) override;
    void ConvertApplicationEntry(HObject* entry) override;
};

// The one instance.
HDBVanto80ToQuaden90& GetVanto80ToQuaden90();

// The connection mode (1 to 5) from "Config" "Ver", the root's
// "ConnectQuaden" and "ConnectDir": with "Ver" 9000 or more 1 when
// connected, else 2; below, 3 when connected to this data folder (or none
// named), 4 to another, 5 when not connected. Worked out once per process.
int32_t GetDBConnectMode();
// The same, worked out now and not kept.
int32_t ComputeDBConnectMode();
// The next GetDBConnectMode works the mode out again.
void ForgetDBConnectMode();

// The groupware's id of an old user (then, unless usersOnly, group) id from
// the root's "Convert" tables; 0 when it has none.
uint32_t TranslateOldID(uint32_t oldID, bool usersOnly);

// The administrator file of the stand-alone product in the data folder:
// renames "dbadmin" to "admin" when there is no "admin"; false without a
// "dbadmin" or when it stays, and then no file changed.
bool TakeOverAdministratorFile(const std::string& folder);
// The data folder: user folder and data folder name.
std::string GetConvertDataFolder();
