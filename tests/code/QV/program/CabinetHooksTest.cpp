// The cabinet's bindings as the program installs them: who may read a file
// of the "Cabinet" file area, by the cabinet's own rights. Every actor
// reads every kind of file: one of the root folder, of a closed folder, one
// with rights of its own, one in the trash, hidden ones with and without
// rights from their application, and names that are no file of the
// cabinet, which stay the administrator's as in an area without a rule.
#include "QV/program/CabinetHooks.h"

#include <gtest/gtest.h>

#include <string>

#include "../../QVObject/cabinet/CabinetTestSupport.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "TXTools/strings/HStringArray.h"

namespace {

class CabinetHooks : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        InstallCabinetHooks();
        manager = NewUser("Manager");
        team = NewFolder("Team");
        Grant(team, {{owner, HAccess::kFull}, {manager, HAccess::kFull}, {sales, HAccess::kRead}});
    }
    void TearDown() override
    {
        SetStoredFileReadRule("Cabinet", nullptr);
        GetCabinetHooks() = m_cabinet;
        GetUserDataHooks() = m_userData;
        GetMessageHooks() = m_message;
        GetMessageFollowHooks() = m_follow;
        GetBulletinHooks() = m_box;
        GetBulletinThreadHooks() = m_thread;
        GetMailCabinetHooks() = m_mail;
    }
    // A file of the folder added by the owner, as the adding operations
    // stamp it.
    HTarget* OwnersFile(HSharedFolder* folder, const char* subject)
    {
        HTarget* file = NewFile(folder, subject);
        file->SetProperty("UID", owner->GetID());
        return file;
    }
    static bool MayRead(const std::string& path)
    {
        HStringArray parts;
        parts.Add(HBasicString<>(path.c_str()));
        return MayReadStoredFile(parts);
    }
    static std::string Path(HObject* object) { return "Cabinet/" + std::to_string(object->GetID()); }

    HTarget* manager = nullptr;
    HSharedFolder* team = nullptr;

private:
    const HCabinetHooks m_cabinet = GetCabinetHooks();
    const HUserDataHooks m_userData = GetUserDataHooks();
    const MessageHooks m_message = GetMessageHooks();
    const MessageFollowHooks m_follow = GetMessageFollowHooks();
    const BulletinHooks m_box = GetBulletinHooks();
    const BulletinThreadHooks m_thread = GetBulletinThreadHooks();
    const HMailCabinetHooks m_mail = GetMailCabinetHooks();
};

enum Actor { kGuest, kSecond, kReader, kManager, kOwner, kAdministrator, kActors };

TEST_F(CabinetHooks, CabinetFilesGoToWhomTheCabinetsRightsLetHaveThem)
{
    HTarget* inRoot = OwnersFile(HCabinetLogic::GetRootFolder(), "Root");
    HTarget* inTeam = OwnersFile(team, "Plan");
    HTarget* opened = OwnersFile(team, "Open");
    HCabinetLogic::SetFileAccess(opened->GetID(), CabinetArgs{{std::to_string(second->GetID()).c_str(), "10"}});
    HTarget* trashed = OwnersFile(team, "Old");
    ASSERT_EQ(HCabinetLogic::RemoveFile(trashed->GetID(), "", false, false), 1);
    HSharedFolder* messages = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HTarget* attached = OwnersFile(messages, "attached");
    HCabinetLogic::SetHiddenFileAccess(attached, CabinetArgs{{std::to_string(owner->GetID()).c_str(), "100"},
                                                             {std::to_string(member->GetID()).c_str(), "10"}});
    HTarget* unshared = OwnersFile(messages, "unshared");
    // An older version's bytes are named by its log entry.
    HTarget* version = HCabinetLogic::AddFileLog(inRoot, "Create", "", "");
    const struct {
        const char* name;
        std::string path;
        bool reads[kActors];  // guest, second, reader, manager, owner, administrator
    } cases[] = {
        {"a file of the root folder", Path(inRoot), {false, true, true, true, true, true}},
        {"a file of a closed folder", Path(inTeam), {false, false, true, true, true, false}},
        {"the same by its path in parts", "Cabinet//./" + std::to_string(inTeam->GetID()),
         {false, false, true, true, true, false}},
        {"a file opened by its own rights", Path(opened), {false, true, true, true, true, false}},
        {"a file in the trash", Path(trashed), {false, false, false, true, true, false}},
        {"a hidden file its application shares", Path(attached), {false, false, true, false, true, false}},
        {"a hidden file shared with nobody", Path(unshared), {false, false, false, false, false, false}},
        {"an older version", Path(version), {false, false, false, false, false, true}},
        {"an id that is no file", "Cabinet/99999", {false, false, false, false, false, true}},
        {"a file's id spelt with a leading zero", "Cabinet/0" + std::to_string(inRoot->GetID()),
         {false, false, false, false, false, true}},
        {"below a file's id", Path(inRoot) + "/1", {false, false, false, false, false, true}},
        {"the area itself", "Cabinet", {false, false, false, false, false, true}},
    };
    const struct {
        const char* name;
        HTarget* user;
        bool isAdmin;
    } actors[kActors] = {{"guest", nullptr, false},  {"second user", second, false}, {"reader", member, false},
                         {"manager", manager, false}, {"owner", owner, false},        {"administrator", admin, true}};
    for (const auto& c : cases)
        for (int actor = 0; actor < kActors; ++actor) {
            As(actors[actor].user, actors[actor].isAdmin);
            EXPECT_EQ(MayRead(c.path), c.reads[actor]) << c.name << " as " << actors[actor].name;
        }
}

// Without a cabinet store nothing of the area is anybody's but the
// administrator's, and asking makes nothing.
TEST_F(CabinetHooks, WithoutACabinetTheAreaIsTheAdministrators)
{
    system.storeHidden = true;
    As(owner);
    EXPECT_FALSE(MayRead("Cabinet/1"));
    AsAdmin();
    EXPECT_TRUE(MayRead("Cabinet/1"));
}

}  // namespace
