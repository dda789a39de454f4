// A user's schedule settings against a real store: the personal day view
// hours, the schedule access rights, the public calendar switches and key
// (a registered key is kept unless renewed, a renewed one leaves the key map)
// and its address from the configured base URL. Every setting is refused to
// a guest and to a second user where it is not theirs, with the store as it
// was.
#include "QVObject/schedule/ScheduleSettings.h"

#include <algorithm>

#include "ScheduleAccessFixture.h"
#include "objects/access/AccessArguments.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"

namespace {

// Read by the source function at each call, so a test changes the configured address by assigning
// here, without setting the source again.
std::string g_baseUrl;

// True for exactly 40 characters out of 0-9 and a-f. An empty key fails on its length, an
// upper-case one on its letters.
bool IsLowerHexKey(const std::string& key)
{
    return key.size() == 40 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class ScheduleSettings : public ScheduleAccess {
protected:
    void SetUp() override
    {
        // The base comes first because the lines after it already work on the store.
        ScheduleAccess::SetUp();
        RegisterBTreeApplicationClasses();
        ASSERT_EQ(Root()->SetObject("Personal", store.CreateObject("Object")), 1);
        // The string outlives the fixture, so a value left by an earlier test is dropped here.
        g_baseUrl.clear();
        SetScheduleBaseUrlSource([] { return g_baseUrl; });
    }
    void TearDown() override
    {
        SetScheduleBaseUrlSource(nullptr);
        ScheduleAccess::TearDown();
    }
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }
    // Null as long as the user has no "Config" child. It creates nothing, so tests can use it to
    // look at a user whose settings were never written.
    HObject* Ical(HTarget* user)
    {
        HObject* config = user->GetObject("Config");
        return config ? config->GetObject("Ical") : nullptr;
    }
    std::string Key(HTarget* user)
    {
        HObject* ical = Ical(user);
        return ical ? ical->GetProperty("Key")->GetString() : "";
    }
    // Null both when the map does not exist yet and when it lacks the key. A test that wants to
    // show a key was removed must therefore also find another key in the map.
    HObject* KeyEntry(const std::string& key)
    {
        HMap* keys = InterfaceOf<HMap>(Root()->GetObject("PublicUrlKeyMap"));
        return keys ? keys->Lookup(HValue().SetString(key.c_str())) : nullptr;
    }
    // The rights of the calendar entry as the pages read them.
    std::map<std::string, int32_t> Rights(uint32_t id)
    {
        HProperties out;
        // An owner without a calendar entry gives an empty map here, not a failure.
        HObject* entry = FindCalendarUserEntry(id);
        if (entry)
            CopyAccessToArgs(entry, nullptr, out);
        // Sorted by name, so comparing two results does not depend on the order in which the
        // rights were written out.
        std::map<std::string, int32_t> rights;
        for (auto position = out.GetHeadPosition(); position; position = position->pNext)
            rights[HProperties::ItemAt(position)->GetName().GetText()] =
                HProperties::ItemAt(position)->GetValue().GetInt();
        return rights;
    }
};

TEST_F(ScheduleSettings, ViewHoursOutsideTheirRangesFallBackToTheDefaults)
{
    // The start may be 0 to 23 and the end 1 to 24; a value outside becomes 8 or 20 on its own, so
    // -1 to 18 is stored as 8 to 18. Ranges come before order: in 10 to 0 the end turns into 20
    // first and the 10 survives. If the start is then not before the end, both defaults apply. The
    // pair 23 to 1 shows that the hours are not swapped, which would give 1 to 23.
    const struct {
        int32_t start, end, storedStart, storedEnd;
    } cases[] = {
        {9, 18, 9, 18}, {0, 24, 0, 24},  {23, 24, 23, 24}, {20, 8, 8, 20}, {5, 5, 8, 20},   {-1, 18, 8, 18},
        {24, 25, 8, 20}, {10, 0, 10, 20}, {23, 1, 8, 20},   {0, 1, 0, 1},   {8, 20, 8, 20},
    };
    As(alice);
    for (const auto& c : cases) {
        SetPersonalViewSpan(c.start, c.end);
        HObject* personal = GetPersonalCalendarObject();
        EXPECT_EQ(personal->GetProperty("SetHour")->GetInt(), c.storedStart) << c.start << "-" << c.end;
        EXPECT_EQ(personal->GetProperty("EndHour")->GetInt(), c.storedEnd) << c.start << "-" << c.end;
    }
    EXPECT_EQ(Code(nullptr, [] { SetPersonalViewSpan(9, 18); }), 10102);
}

TEST_F(ScheduleSettings, AccessRightsAreRebuiltFromTheNumberedArguments)
{
    HProperties args;
    // Of these four only "All" and Bob's id may come through: a name that is no number and the id
    // 0 are passed over, as the two entries of the expected map show.
    args.Add("All")->GetValue().SetInt(HAccess::kRead);
    args.Add(std::to_string(Id(bob)).c_str())->GetValue().SetInt(HAccess::kFull);
    args.Add("Name")->GetValue().SetString("ignored");
    args.Add("0")->GetValue().SetInt(HAccess::kFull);
    As(alice);
    // Owner 0 is answered with 0 and no exception, unlike the unknown id at the end, which throws
    // 501.
    EXPECT_EQ(SetUserScheduleAccess(0, args), 0);
    EXPECT_EQ(SetUserScheduleAccess(Id(alice), args), 1);
    const std::map<std::string, int32_t> expected{{"All", HAccess::kRead}, {std::to_string(Id(bob)), HAccess::kFull}};
    EXPECT_EQ(Rights(Id(alice)), expected);
    // The administrator sets those of another user, a group and a facility.
    As(carol, true);
    for (HTarget* owner : {bob, group, room}) {
        EXPECT_EQ(SetUserScheduleAccess(owner->GetID(), args), 1);
        EXPECT_EQ(Rights(owner->GetID()), expected);
    }
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetUserScheduleAccess(987654, args); }), 501);
}

TEST_F(ScheduleSettings, AnotherUsersRightsAreTheAdministrators)
{
    HProperties open;
    open.Add("All")->GetValue().SetInt(HAccess::kFull);
    // Taken before the refused calls and compared after the last of them, so a change made ahead
    // of any refusal would show.
    const auto before = Rights(Id(alice));
    EXPECT_EQ(Code(nullptr, [&] { SetUserScheduleAccess(Id(alice), open); }), 10102);
    EXPECT_EQ(Code(bob, [&] { SetUserScheduleAccess(Id(alice), open); }), 10104);
    EXPECT_EQ(Code(bob, [&] { SetUserScheduleAccess(room->GetID(), open); }), 10104);
    // Another site's request changes no rights: not one's own, not the
    // administrator's change of another's.
    system.formPost = false;
    // Alice may change her own rights, and an administrator anyone's, so 14011 can only come from
    // the request not being a form post.
    EXPECT_EQ(Code(alice, [&] { SetUserScheduleAccess(Id(alice), open); }), 14011);
    EXPECT_EQ(Code(carol, [&] { SetUserScheduleAccess(Id(alice), open); }, true), 14011);
    system.formPost = true;
    EXPECT_EQ(Rights(Id(alice)), before);
    EXPECT_EQ(SetUserAssistant(), 1);
}

TEST_F(ScheduleSettings, PublicCalendarSwitches)
{
    As(carol, true);
    // The two switches have different owners: "Allow" is set by an administrator, "Use" by the
    // user, and neither call may overwrite the other's value.
    SetIcalAllow(Id(alice), 1);
    As(alice);
    SetIcalUse(Id(alice), 1);
    EXPECT_EQ(Ical(alice)->GetProperty("Allow")->GetInt(), 1);
    EXPECT_EQ(Ical(alice)->GetProperty("Use")->GetInt(), 1);
    As(carol, true);
    // An administrator may also turn off the "Use" of someone else.
    SetIcalUse(Id(alice), 0);
    EXPECT_EQ(Ical(alice)->GetProperty("Use")->GetInt(), 0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetIcalAllow(987654, 1); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetIcalUse(987654, 1); }), 501);
}

TEST_F(ScheduleSettings, PublicCalendarSettingsOfOthersAreRefused)
{
    // The order matters: "allow" has to stay first, because the checks after the loop take it by
    // index 0 and treat the rest as the calls a user may make for himself. The names serve as
    // failure labels and pick out the exception inside the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"allow", [&] { SetIcalAllow(Id(alice), 1); }},
        {"use", [&] { SetIcalUse(Id(alice), 1); }},
        {"key", [&] { SetIcalPublicUrlKey(Id(alice), false); }},
        {"renew key", [&] { SetIcalPublicUrlKey(Id(alice), true); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(Code(nullptr, call), 10102) << name;
        EXPECT_EQ(Code(bob, call), 10104) << name;
        // The user's own browser or the administrator's, sent by another
        // site: no form key.
        system.formPost = false;
        // Without this exception Alice's call would be expected to end in 14011, though she may
        // not allow the calendar even with a proper form.
        if (std::string(name) != "allow") {  // the administrator's alone
            EXPECT_EQ(Code(alice, call), 14011) << name;
        }
        EXPECT_EQ(Code(bob, call, true), 14011) << name;
        system.formPost = true;
        // A refused call must not leave even an empty child behind. This holds only while no call
        // has succeeded, so the accepted ones come after the loop.
        EXPECT_EQ(alice->GetObject("Config"), nullptr) << name;
        EXPECT_EQ(Root()->GetObject("PublicUrlKeyMap"), nullptr) << name;
    }
    // Allowing the public calendar is the administrator's, also for oneself.
    EXPECT_EQ(Code(alice, calls[0].second), 10104);
    // Here -1 stands for a call that went through without an exception.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(Code(alice, calls[i].second), -1) << calls[i].first;
    EXPECT_EQ(Code(bob, calls[0].second, true), -1);
}

TEST_F(ScheduleSettings, AKeyIsKeptUntilItIsRenewed)
{
    As(alice);
    system.requestTime = 1712345678;
    SetIcalPublicUrlKey(Id(alice), false);
    const std::string first = Key(alice);
    EXPECT_TRUE(IsLowerHexKey(first)) << first;
    HObject* entry = KeyEntry(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("App")->GetString(), "ical");
    // The map leads from a key back to its user: the entry carries the user's id and the
    // application it was made for.
    EXPECT_EQ(entry->GetProperty("UID")->GetDWord(), Id(alice));
    EXPECT_EQ(Ical(alice)->GetProperty("TimeStamp")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(Ical(alice)->GetProperty("TimeStamp")->GetInt(), 1712345678);

    system.requestTime += 60;
    // No renewal asked and the key is registered, so neither key nor time stamp may move although
    // the request comes 60 seconds later.
    SetIcalPublicUrlKey(Id(alice), false);
    EXPECT_EQ(Key(alice), first);
    EXPECT_EQ(Ical(alice)->GetProperty("TimeStamp")->GetInt(), 1712345678);

    // Renewing takes the time of this request: 1712345678 + 60 = 1712345738.
    SetIcalPublicUrlKey(Id(alice), true);
    const std::string second = Key(alice);
    EXPECT_TRUE(IsLowerHexKey(second)) << second;
    EXPECT_NE(second, first);
    EXPECT_EQ(KeyEntry(first), nullptr);
    // Finding the second key proves that the map is there, so the null for the first one means its
    // entry was removed.
    ASSERT_NE(KeyEntry(second), nullptr);
    EXPECT_EQ(KeyEntry(second)->GetProperty("UID")->GetDWord(), Id(alice));
    EXPECT_EQ(Ical(alice)->GetProperty("TimeStamp")->GetInt(), 1712345738);
    ASSERT_TRUE(store.Commit(0));
}

TEST_F(ScheduleSettings, AStoredKeyMissingFromTheMapIsReplaced)
{
    As(alice);
    // Called for its side effect: it makes the "Ical" object, into which the next line can write a
    // key that the map does not know.
    SetIcalUse(Id(alice), 1);
    // Well formed, with 40 lower-case hex digits, so its form cannot be the reason for replacing
    // it; only the missing map entry is.
    Ical(alice)->SetProperty("Key", "0123456789abcdef0123456789abcdef01234567");
    SetIcalPublicUrlKey(Id(alice), false);
    EXPECT_NE(Key(alice), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_NE(KeyEntry(Key(alice)), nullptr);
    EXPECT_EQ(KeyEntry("0123456789abcdef0123456789abcdef01234567"), nullptr);
}

TEST_F(ScheduleSettings, ThePublicAddressNamesTheConfiguredServer)
{
    As(alice);
    // Without a key there is no address, and asking for one is no error.
    EXPECT_EQ(GetIcalPublicUrl(), "");
    SetIcalPublicUrlKey(Id(alice), false);
    const std::string key = Key(alice);
    const struct {
        const char* baseUrl;
        std::string address;
    } cases[] = {
        {"", ""},
        {"https://groupware.example.com/cgi-bin/qv.cgi", "https://groupware.example.com/o/" + key},
        {"http://intra.example.com:8080", "http://intra.example.com:8080/o/" + key},
        {"https://example.com?page=x", "https://example.com/o/" + key},
        {"qv.cgi", ""},
        {"https://", ""},
    };
    for (const auto& c : cases) {
        g_baseUrl = c.baseUrl;
        EXPECT_EQ(GetIcalPublicUrl(), c.address) << c.baseUrl;
    }
    // The address is the current user's: another user without key has none.
    g_baseUrl = "https://groupware.example.com/";
    As(bob);
    EXPECT_EQ(GetIcalPublicUrl(), "");
    // Asking for the address only reads: it must not create settings for a user who has none.
    EXPECT_EQ(bob->GetObject("Config"), nullptr);
    EXPECT_EQ(Code(nullptr, [] { GetIcalPublicUrl(); }), 10102);
}

} // namespace
