// Mail settings and signatures in a real SQLite store: the Trash defaults
// and bounds, the new-mail check interval and its system-wide lock, the
// automatic-receiving switch (cloud mode only, the schedule file removed
// once when it goes on), and default signatures with their back-list.
#include "QVObject/mail/MailSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"

using namespace mailtest;

namespace {

// A plain global, because the hook is a bare function without a context argument. The fixture sets
// it back to 0 for each test.
int g_removals = 0;
void CountRemoval()
{
    ++g_removals;
}
void FailRemoval()
{
    // Counts before it throws, so a test can tell a removal that failed from one that was never
    // tried.
    ++g_removals;
    HTHROW(HServerException, 101);
}

class MailSettingsTest : public ::testing::Test {
protected:
    MailSettingsTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        // The tests create the store bare, so the object for the system-wide settings is put under
        // the root by hand.
        store.GetRoot()->SetObject("Config", store.CreateObject("Object"));
        system.ActAs(kOwner);
        g_removals = 0;
    }
    ~MailSettingsTest() override
    {
        // The hook is global and would otherwise stay set for the tests that follow.
        SetRemoveAutoReceiveFileHook(nullptr);
        store.Close(nullptr);
    }

    HObject* Mail() { return GetPersonalMailObject(); }
    // Only the mail check and its interval vary. The fixed 72 is read back as "MaxRows", and the
    // other arguments are constant filler for the interval test.
    void SaveUser(bool mailCheck, uint32_t interval) { SetMailUserSettings(true, 72, false, true, mailCheck, interval, 1, 1, 0); }
    // Brings the objects back from the stored form, so what is read afterwards was really saved.
    // Pointers taken before the call should be fetched again.
    void CommitAndReload() { ASSERT_TRUE(store.CommitAndReload(0)) << store.GetErrorText(); }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
};

TEST_F(MailSettingsTest, TrashIsUsedForFiveDaysUntilTheUserSaysOtherwise)
{
    EXPECT_TRUE(IsMailTrashUsed());
    EXPECT_EQ(GetTrashDustDays(), 5);

    const struct {
        const char* stored;
        // Reading tolerates what saving would refuse. Zero and negative values fall back to the
        // default 5, and values above 10 are cut, so 25 reads as 10.
        int32_t days;
    } reads[] = {{"0", 5}, {"-3", 5}, {"1", 1}, {"10", 10}, {"25", 10}};
    for (const auto& r : reads) {
        Mail()->SetProperty("Dusts", std::stoi(r.stored));
        EXPECT_EQ(GetTrashDustDays(), r.days) << r.stored;
    }

    HProperties ok;
    AddArguments(ok, {{"UseTrash", "0"}, {"Dusts", "7"}});
    SetMailTrashSettings(ok);
    EXPECT_FALSE(IsMailTrashUsed());
    EXPECT_EQ(GetTrashDustDays(), 7);

    // The limits are 1 and 10, and the values just outside them are refused. The switch is posted
    // as "1" along with them and must stay off, so nothing is written before the number has been
    // checked.
    for (const char* bad : {"0", "11", "-1"}) {
        HProperties args;
        AddArguments(args, {{"UseTrash", "1"}, {"Dusts", bad}});
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetMailTrashSettings(args); }), 10201) << bad;
        EXPECT_FALSE(IsMailTrashUsed());
        EXPECT_EQ(GetTrashDustDays(), 7);
    }
    // No "Dusts" posted: only the switch changes.
    HProperties keep;
    AddArguments(keep, {{"UseTrash", "1"}});
    SetMailTrashSettings(keep);
    EXPECT_TRUE(IsMailTrashUsed());
    EXPECT_EQ(GetTrashDustDays(), 7);
}

TEST_F(MailSettingsTest, CheckIntervalIsAtLeastTenAndLockedByTheAdministrator)
{
    const struct {
        // Smaller intervals are raised to 10 without an error: 0 and 5 become 10, while 11 stays
        // 11. The 600 must remain the last case, because the lock check below expects to find it.
        uint32_t posted, stored;
    } cases[] = {{0, 10}, {5, 10}, {10, 10}, {11, 11}, {600, 600}};
    for (const auto& c : cases) {
        SaveUser(true, c.posted);
        EXPECT_EQ(Mail()->GetProperty("MailCheckInterval")->GetDWord(), c.stored) << c.posted;
    }
    EXPECT_NE(Mail()->GetProperty("MailCheck")->GetInt(), 0);
    EXPECT_EQ(Mail()->GetProperty("MaxRows")->GetInt(), 72);
    EXPECT_TRUE(IsMailPreviewUsed());

    // With the lock set, a save leaves both values alone. The posted false and 30 are dropped, and
    // the check stays on at 600.
    GetMailConfigObject()->SetProperty("DenyMailCheck", 1);
    SaveUser(false, 30);
    EXPECT_NE(Mail()->GetProperty("MailCheck")->GetInt(), 0);
    EXPECT_EQ(Mail()->GetProperty("MailCheckInterval")->GetDWord(), 600u);

    // With no acting user there is nobody to save for, which gives 10102.
    system.ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { SaveUser(true, 10); }), 10102);
}

TEST_F(MailSettingsTest, AutoReceiveSwitchesOnlyInCloudModeAndRemovesTheScheduleOnceWhenTurnedOn)
{
    SetRemoveAutoReceiveFileHook(CountRemoval);
    system.ActAs(kAdministrator);
    HProperties on;
    AddArguments(on, {{"MailAutoReceive", "1"}, {"MailCheckAtLogin", "1"}, {"MailAddressSearch", "0"}});
    HProperties off;
    AddArguments(off, {{"MailAutoReceive", "0"}});

    // Outside cloud mode the posted switch is not stored at all, not even as 0. The other two
    // settings of the same form are still saved.
    SetMailGeneralProperties(on);
    HObject* settings = GetMailConfigObject();
    EXPECT_TRUE(settings->GetProperty("EnableAutoReceive")->IsEmpty());
    EXPECT_EQ(g_removals, 0);
    // The form says what is allowed, the store what is denied, so the values are reversed: "1" is
    // kept as 0 and "0" as a set flag.
    EXPECT_EQ(settings->GetProperty("DenyMailCheckAtLogin")->GetInt(), 0);
    EXPECT_NE(settings->GetProperty("DenyMailAddressSearch")->GetInt(), 0);

    server.cloud = true;
    SetMailGeneralProperties(on);
    EXPECT_NE(settings->GetProperty("EnableAutoReceive")->GetInt(), 0);
    EXPECT_EQ(g_removals, 1);
    // The hook runs on the change from off to on, not on each save, so the count stays at 1.
    // Switching off does not call it either.
    SetMailGeneralProperties(on);  // already on
    EXPECT_EQ(g_removals, 1);
    SetMailGeneralProperties(off);
    EXPECT_EQ(settings->GetProperty("EnableAutoReceive")->GetInt(), 0);
    EXPECT_EQ(g_removals, 1);

    // A removal that fails does not undo the switch.
    SetRemoveAutoReceiveFileHook(FailRemoval);
    // The call is not wrapped, so an exception escaping from the hook would fail the test. The
    // switch was off before, which is why the removal is tried again.
    SetMailGeneralProperties(on);
    EXPECT_EQ(g_removals, 2);
    EXPECT_NE(settings->GetProperty("EnableAutoReceive")->GetInt(), 0);
}

TEST_F(MailSettingsTest, TheOlderMailSwitchIsTakenOnce)
{
    // Starts at a value the switch does not have, so the 1 read below must come from the call.
    int32_t value = -1;
    EXPECT_FALSE(TakeDenyMailUse(value));
    GetMailConfigObject()->SetProperty("DenyMailUse", 1);
    // Taking the value also removes it, so the second call finds nothing and returns false.
    EXPECT_TRUE(TakeDenyMailUse(value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(TakeDenyMailUse(value));
}

TEST_F(MailSettingsTest, SignaturesKeepValidNamesAndADefaultPerAccount)
{
    const uint32_t plain = AddSignature("標準", "-- \n山田");
    const uint32_t work = AddSignature("Work", "-- \nYamada");
    // These two bytes are not valid UTF-8. The refused signature must not be added, which the
    // count of 2 confirms.
    EXPECT_EQ(ThrownCode<HServerException>([] { AddSignature("\xff\xfe", "x"); }), 10204);
    EXPECT_EQ(InterfaceOf<HCollection>(GetSignatureList())->GetCount(), 2);
    // 0xC3 opens a two-byte UTF-8 character whose second byte is missing, so a name that was cut
    // off is refused too.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifySignature(work, "\xc3", "x"); }), 10204);
    EXPECT_EQ(ThrownCode<HServerException>([] { ModifySignature(999999, "a", "b"); }), 501);
    ModifySignature(work, "仕事", "-- \n山田 (仕事)");

    HObject* account = GetUserMailAccount(GetActingMailUser(), CreateUserMailAccount(kOwner));
    const uint32_t accountID = account->GetID();
    SetDefaultSignature(accountID, plain);
    // The second call replaces the first, as an account has one default signature.
    SetDefaultSignature(accountID, work);
    CommitAndReload();

    auto* stored = InterfaceOf<HTarget>(GetMailAccount(accountID));
    HObject* linked = stored->GetRelation("DefaultSignature");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetID(), work);
    EXPECT_EQ(linked->GetProperty("Name")->GetText(), std::string("仕事"));
    // The link is kept at both ends: the account names its signature, and the signature lists the
    // accounts that use it. Changes have to update both.
    HCollection* users = InterfaceOf<HCollection>(InterfaceOf<HTarget>(linked)->GetRelation("MailAccounts"));
    ASSERT_NE(users, nullptr);
    EXPECT_TRUE(users->ContainsID(accountID));

    // Unknown account or signature: nothing changes.
    SetDefaultSignature(999999, plain);
    SetDefaultSignature(accountID, 999999);
    EXPECT_EQ(stored->GetRelation("DefaultSignature")->GetID(), work);

    // Another user cannot reach the owner's signature or account.
    system.ActAs(kSecondUser);
    // Written for another user, this does nothing and raises no error, whereas ModifySignature on
    // the same signature throws 501.
    SetDefaultSignature(accountID, plain);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifySignature(plain, "x", "y"); }), 501);
    system.ActAs(kOwner);
    EXPECT_EQ(stored->GetRelation("DefaultSignature")->GetID(), work);

    // 0 clears the default. It differs from an unknown signature ID, which leaves the present one
    // in place.
    SetDefaultSignature(accountID, 0);
    EXPECT_EQ(stored->GetRelation("DefaultSignature"), nullptr);
    DeleteSignature(plain);
    EXPECT_EQ(InterfaceOf<HCollection>(GetSignatureList())->GetCount(), 1);
}

}  // namespace
