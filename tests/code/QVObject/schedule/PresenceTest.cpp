// The presence board's writes and reads over the stand-in system: places and
// details in the user's schedule entry, the place menu, the mirroring
// switches, the status read back, and who may change another user's entry.
#include <gtest/gtest.h>

#include <string>

#include "QVObject/schedule/PresenceLogic.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TXTools/values/HValue.h"
#include "TimeCardTestSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"

namespace {

// Drives the presence functions against a test store and then reads the stored objects back to see
// what each call left behind. The calls write to a user's "Where" object, the personal calendar or
// the calendar root, and the fixture's helpers walk down to these objects. Status and time card
// files go through singleton managers that hold changes until Flush. The rights of the caller are
// switched through system.user and system.admin, so the order of steps inside a test matters.
class PresenceTest : public ScheduleStoreTest {
protected:
    // The user's entry of Calendar/"Users", or null.
    HObject* Entry(uint32_t userId)
    {
        // "Users" can be absent, as when a refused call has stored nothing, and the caller then
        // gets null as for an unknown user.
        HObject* users = Root("CalendarRoot")->GetObject("Users");
        if (!users)
            return nullptr;
        HValue key;
        key.SetInt(static_cast<int32_t>(userId));
        return static_cast<HMap*>(users->GetInterface(IFACE_MAP))->Lookup(key);
    }
    // "(none)" stands for a missing entry or "Where" object, so an expected "" proves that the
    // object exists and the field is blank.
    std::string WhereText(uint32_t userId, const char* name)
    {
        HObject* entry = Entry(userId);
        HObject* where = entry ? entry->GetObject("Where") : nullptr;
        const HValue* value = where ? where->GetProperty(name) : nullptr;
        return value ? value->GetString() : "(none)";
    }
    HObject* PersonalCalendar() { return Root("Personal")->GetObject("Calendar"); }
};

TEST_F(PresenceTest, APlaceClearsAnEarlierDetail)
{
    Now(2023, 3, 9, 10, 0);
    EXPECT_EQ(SetUserWhere(kUser, "会議室", "10時まで", "内線 123"), 1);
    EXPECT_EQ(WhereText(kUser, "Detail"), "10時まで");
    Now(2023, 3, 9, 11, 0);
    // Setting only the place blanks the detail and renews MTime to 11:00, while the contact given
    // at 10:00 stays.
    EXPECT_EQ(SetWherePlace(kUser, "外出"), 1);
    EXPECT_EQ(WhereText(kUser, "Place"), "外出");
    EXPECT_EQ(WhereText(kUser, "Detail"), "");
    EXPECT_EQ(Entry(kUser)->GetObject("Where")->GetProperty("MTime")->GetTimeStamp(), Stamp(2023, 3, 9, 11, 0));
    EXPECT_STREQ(Entry(kUser)->GetProperty("Contact")->GetString(), "内線 123");
    EXPECT_EQ(Entry(kUser)->GetProperty("UID")->GetInt(), 7);
}

TEST_F(PresenceTest, AnotherUsersPresenceNeedsTheAdministrator)
{
    constexpr uint32_t kOther = 8;
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"SetWherePlace", [] { SetWherePlace(kOther, "x"); }},
        {"SetUserWhere", [] { SetUserWhere(kOther, "x", "y", "z"); }},
        {"ClearWhereStatus", [] { ClearWhereStatus(kOther); }},
    };
    // First pass: a user is logged in but is neither user 8 nor administrator. CodeOf gives 0 when
    // nothing is thrown, so 10103 is a real refusal.
    for (const auto& call : calls) {
        EXPECT_EQ(CodeOf(call.call), 10103) << call.name;
        // The refusal has to come before the entry is created and before a status file change is
        // queued.
        EXPECT_EQ(Entry(kOther), nullptr) << call.name;
        EXPECT_FALSE(HWhereStatusFileManager::GetInstance().HasPending()) << call.name;
    }
    system.admin = true;
    for (const auto& call : calls)
        EXPECT_EQ(CodeOf(call.call), 0) << call.name;
    // ClearWhereStatus ran last in the loop, so this also shows that it leaves the stored place
    // alone.
    EXPECT_EQ(WhereText(kOther, "Place"), "x");
    // Without a login the code is 10102 instead of 10103.
    system.user = nullptr;
    system.admin = false;
    for (const auto& call : calls)
        EXPECT_EQ(CodeOf(call.call), 10102) << call.name;
}

TEST_F(PresenceTest, ClearingTheStatusRemovesTheFileAtTheFlush)
{
    HWhereStatusFileManager& files = HWhereStatusFileManager::GetInstance();
    files.SetWhereStatusFile(kUser, HDateTime{Date(2023, 3, 9), Time(9, 0)}, "PIn");
    files.Flush();
    // Clearing only queues the removal: the file of 9:00 is still there until the second Flush.
    ClearWhereStatus(kUser);
    EXPECT_TRUE(StatusFileExists("Where", "20230309090000.01"));
    files.Flush();
    EXPECT_FALSE(StatusFileExists("Where", "20230309090000.01"));
}

TEST_F(PresenceTest, TheStatusTimeIsTheFilesTimeOrEmpty)
{
    HValue statusTime;
    // The 5 is a leftover to be overwritten: with no status file the value must come back empty,
    // not untouched.
    statusTime.SetInt(5);
    EXPECT_STREQ(SetRequestStatusTime(kUser, [&]() -> HValue& { return statusTime; }), "");
    EXPECT_EQ(statusTime.GetTag(), HValue::kEmpty);

    HWhereStatusFileManager::GetInstance().SetWhereStatusFile(kUser, HDateTime{Date(2023, 3, 9), Time(12, 0)}, "Out");
    HWhereStatusFileManager::GetInstance().Flush();
    EXPECT_STREQ(SetRequestStatusTime(kUser, [&]() -> HValue& { return statusTime; }), "Out");
    EXPECT_EQ(statusTime.GetTimeStamp(), Stamp(2023, 3, 9, 12, 0));
}

TEST_F(PresenceTest, TheCardTimeIsSetOnlyWhenAStampDecidesTheState)
{
    Now(2023, 3, 9, 11, 0);
    // Counts the callback's calls. Without a stamp the state is "Pre" and the callback must not
    // run; after the 9:00 stamp is flushed it supplies the value that receives the time.
    int made = 0;
    HValue cardTime;
    auto value = [&]() -> HValue& {
        ++made;
        return cardTime;
    };
    EXPECT_STREQ(SetRequestCardTime(kUser, value), "Pre");
    EXPECT_EQ(made, 0);
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 0));
    HTimeCardStatusFileManager::GetInstance().Flush();
    EXPECT_STREQ(SetRequestCardTime(kUser, value), "Come");
    ASSERT_EQ(cardTime.GetTag(), HValue::kTime);
    EXPECT_EQ(cardTime.GetTime()->hour, 9);
}

TEST_F(PresenceTest, ThePlaceMenuKeepsTheNonEmptyLines)
{
    // The text splits into "本社", an empty line and "支社", so two entries remain. The result is 1,
    // not the number of lines.
    EXPECT_EQ(SetWherePlaces("本社\r\n\r\n支社\n", 1), 1);
    // This pointer is read again after the second call, so the test depends on the same vector
    // being refilled, with one entry left.
    auto* places = static_cast<HVector*>(PersonalCalendar()->GetObject("Places")->GetInterface(IFACE_VECTOR));
    ASSERT_EQ(places->GetCount(), 2);
    EXPECT_STREQ(places->GetAt(0)->GetString(), "本社");
    EXPECT_STREQ(places->GetAt(1)->GetString(), "支社");
    EXPECT_EQ(PersonalCalendar()->GetProperty("HideSystemPlacesMenus")->GetInt(), 1);
    SetWherePlaces("倉庫", 0);
    EXPECT_EQ(places->GetCount(), 1);
}

TEST_F(PresenceTest, ThePresenceMemoDraftHoldsTheGivenValues)
{
    // The draft holds pointers to these values, so they must outlive the SetWhereMemoDraft call.
    const HValue whom = HValue().SetString("山田"), tel = HValue().SetInt(1234);
    HWhereMemoDraft draft;
    draft.whom = &whom;
    draft.tel = &tel;
    draft.memoTime = Time(10, 30);
    SetWhereMemoDraft(draft);
    HObject* where = Root("Personal")->GetObject("Draft")->GetObject("Where");
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where->GetProperty("Whom")->GetString(), "山田");
    EXPECT_EQ(where->GetProperty("Tel")->GetTag(), HValue::kInteger) << "kept as given";
    // A pointer left unset in the draft becomes an empty property.
    EXPECT_TRUE(where->GetProperty("Request")->IsEmpty());
    EXPECT_EQ(where->GetProperty("MemoTime")->GetTime()->hour, 10);
    // A second draft replaces every field.
    SetWhereMemoDraft(HWhereMemoDraft{});
    EXPECT_TRUE(where->GetProperty("Whom")->IsEmpty());
    system.user = nullptr;
    EXPECT_EQ(CodeOf([] { SetWhereMemoDraft(HWhereMemoDraft{}); }), 10102);
}

TEST_F(PresenceTest, TheMirroringSwitchesAreStoredOnlyWhenOn)
{
    SetUserSyncWhere(1);
    EXPECT_EQ(PersonalCalendar()->GetProperty("SyncWhere")->GetInt(), 1);
    SetUserSyncWhere(0);
    EXPECT_TRUE(PersonalCalendar()->GetProperty("SyncWhere")->IsEmpty());

    // The personal switch needs no administrator, but the one on the calendar root does; the
    // refusal must leave that property empty.
    EXPECT_EQ(CodeOf([] { SetSyncWhere(1); }), 10104);
    EXPECT_TRUE(Root("CalendarRoot")->GetProperty("SyncWhere")->IsEmpty());
    system.admin = true;
    SetSyncWhere(1);
    EXPECT_EQ(Root("CalendarRoot")->GetProperty("SyncWhere")->GetInt(), 1);
    SetSyncWhere(0);
    EXPECT_TRUE(Root("CalendarRoot")->GetProperty("SyncWhere")->IsEmpty());
}

}  // namespace
