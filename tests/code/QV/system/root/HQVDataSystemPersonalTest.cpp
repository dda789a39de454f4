// Another user's personal store in place of the signed-in user's, through
// the program's binding of the administration's switches: each user's
// changes land in his own store file (read back after the request), a
// missing store is made, and the signed-in user's store is committed, not
// lost, when it gives way.
#include "system/DataSystemFixture.h"
#include "QV/program/AdminHooks.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

class DataSystemPersonal : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        InstallAdminHooks();
        MakeMainStore({}, {"taro", "hanako", "jiro"});
    }
    void TearDown() override
    {
        SetUserSwitchHooks({});
        DataSystemFixture::TearDown();
    }
    // The personal store's "Mark", or "(none)"; "(no store)" without one.
    std::string MarkOf(const char* account)
    {
        return ReadStore("personal/" + std::to_string(userIDs[account]) + ".odbx", [](HSQLiteDatabase& store) {
            HObject* personal = store.GetObject("Personal");
            const char* mark = personal ? personal->GetProperty("Mark")->GetString() : nullptr;
            return std::string(mark && *mark ? mark : "(none)");
        });
    }
    static void Mark(const char* text)
    {
        GetGeneralSystem()->GetObject("Personal")->SetProperty("Mark", text);
    }
};

TEST_F(DataSystemPersonal, EachUsersChangesLandInHisOwnStore)
{
    const uint32_t hanako = userIDs["hanako"];
    const uint32_t jiro = userIDs["jiro"];
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                  system.LogIn(userIDs["taro"]);
                  Mark("taro's own");
                  const HUserSwitchHooks& hooks = GetUserSwitchHooks();
                  Note(hooks.switchPersonalStore(hanako) ? "hanako open" : "hanako missing");
                  Mark("imported for hanako");
                  // Acting as another user opens his store once the open one closed.
                  hooks.commitPersonalStore();
                  HCollection* users = InterfaceOf<HCollection>(system.GetUsers());
                  hooks.setCurrentUser(users->GetByID(jiro));
                  Mark("made as jiro");
                  Note(system.GetLoginUser()->GetID() == jiro ? "jiro acts" : "someone else acts");
                  hooks.commitPersonalStore();
                  hooks.setCurrentUser(users->GetByID(userIDs["taro"]));
              }),
              0);
    EXPECT_EQ(Notes(), "hanako open\njiro acts\n");
    EXPECT_EQ(MarkOf("taro"), "taro's own");
    EXPECT_EQ(MarkOf("hanako"), "imported for hanako");
    EXPECT_EQ(MarkOf("jiro"), "made as jiro");
}

// A store whose file may not grow (a full disk) fails where its
// transaction ends, when it gives way: the switch is refused with 403 and
// the import goes no further.
TEST_F(DataSystemPersonal, AStoreThatCannotBeWrittenRefusesTheSwitch)
{
    const uint32_t hanako = userIDs["hanako"];
    EXPECT_EQ(RunRequest(
                  HServer::kPost, {},
                  [&](TestRootSystem& system) {
                      system.LogIn(userIDs["taro"]);
                      Mark(std::string(512 * 1024, 'x').c_str());
                      GetUserSwitchHooks().switchPersonalStore(hanako);
                      Note("switched");
                  },
                  256 * 1024),
              403);
    EXPECT_EQ(Notes(), "");
    EXPECT_EQ(MarkOf("hanako"), "(no store)");
}

} // namespace
