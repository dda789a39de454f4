// Draft keys against a real file folder: the slot rotation by the UTC hour,
// keys read from request text, new keys with random bytes and their owner,
// the draft paths each actor is given, the folder emptied when a slot's turn
// comes round, and the year defaults of the date pickers.
#include "QVObject/db/records/HDBDraftKey.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "db/DraftFolderTestSupport.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/files/Directories.h"

namespace {

// Builds draft keys under a chosen clock and acting user, then checks their text, slot, paths and
// the folders they queue for removal. A key takes its slot from the UTC hour or from the first
// digit of its text, and its file path depends on who is acting. Tests therefore set
// system.requestTime and call As before the step they check. FilePath turns a refused path into
// "(none)", and Slot gives the folder expected in the scratch directory.
class DBDraftKeyTest : public DraftFolderTest {
protected:
    std::string FilePath(const HDBDraftKey& key)
    {
        HBasicString<> path;
        return key.GetFilePath(path) ? path.GetText() : "(none)";
    }
    std::string Slot(int slot) { return scratch.Path() + "/DB/File/" + std::to_string(slot); }
};

// The slot is the UTC hour modulo 3, plus 1: hour 23 leaves 2, which gives slot 3, and the slot
// after 3 is 1 again.
TEST_F(DBDraftKeyTest, TheSlotFollowsTheUtcHourModuloThree)
{
    const struct {
        int32_t secondsAfterMidnight;
        int32_t slot;
        int32_t next;
    } cases[] = {
        {0, 1, 2},                // 00:00
        {3599, 1, 2},             // 00:59:59
        {3600, 2, 3},             // 01:00
        {2 * 3600 + 1800, 3, 1},  // 02:30
        {3 * 3600, 1, 2},         // 03:00
        {23 * 3600 + 3599, 3, 1}, // 23:59:59
        {-1, 3, 1},               // 23:59:59 the day before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAfterMidnight);
        const int32_t slot = HDBDraftKey::GetCurrentSlot(kMidnightUTC + c.secondsAfterMidnight);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(HDBDraftKey::GetNextSlot(slot), c.next);
    }
    EXPECT_EQ(HDBDraftKey::GetCurrentSlot(1), 1) << "1970-01-01 00:00:01 UTC";
}

// The accepted texts start with one digit from 1 to 3, alone or followed by a dash. A rejected
// text leaves slot 0, an empty key text and no folder path.
TEST_F(DBDraftKeyTest, OnlySafeTextsOfASlotAreKeys)
{
    const struct {
        const char* text;
        int32_t slot;
    } cases[] = {
        {"2-ab-u5", 2}, {"3", 3},          {"", 0},       {"0-ab", 0},   {"4-ab", 0},
        {"../1-ab", 0}, {"1/../../x", 0},  {"1-a/../b", 0}, {"1-a\\..\\b", 0}, {"x1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HDBDraftKey key(c.text);
        EXPECT_EQ(key.GetSlot(), c.slot);
        EXPECT_EQ(std::string(key.GetText().GetText()), c.slot ? c.text : "");
        HBasicString<> folder;
        EXPECT_EQ(key.GetFolderPath(folder), c.slot ? 1 : 0);
    }
}

TEST_F(DBDraftKeyTest, NewKeysAreRandomAndNameTheirOwner)
{
    system.requestTime = kMidnightUTC + 3600;
    As(owner);
    const HDBDraftKey first(nullptr);
    const HDBDraftKey second(nullptr);
    const std::string ownerSuffix = "-u" + std::to_string(owner->GetID());
    // At 01:00 the slot is 2, and regex_match must cover the whole key: the slot, 32 hex digits,
    // then u and the user's id, or g0 for a guest.
    EXPECT_TRUE(std::regex_match(first.GetText().GetText(), std::regex("2-[0-9a-f]{32}" + ownerSuffix)))
        << first.GetText().GetText();
    EXPECT_EQ(first.GetSlot(), 2);
    EXPECT_STRNE(first.GetText().GetText(), second.GetText().GetText()) << "keys of one second and process differ";
    As(nullptr);
    const HDBDraftKey guest(nullptr);
    EXPECT_TRUE(std::regex_match(guest.GetText().GetText(), std::regex("2-[0-9a-f]{32}-g0"))) << guest.GetText().GetText();
}

TEST_F(DBDraftKeyTest, ADraftFileIsGivenOnlyToItsOwner)
{
    As(owner);
    const std::string ownerKey = HDBDraftKey(nullptr).GetText().GetText();
    As(nullptr);
    const std::string guestKey = HDBDraftKey(nullptr).GetText().GetText();
    const std::string ownerID = std::to_string(owner->GetID());
    // With an owner id of 12 this text ends in u112, so the whole number after the u has to be
    // compared, not its last digits.
    const std::string longerID = "1-x-u1" + ownerID;  // another user whose id ends in the owner's
    const struct {
        HTarget* actor;
        std::string key;
        bool given;
    } cases[] = {
        {owner, ownerKey, true},   {second, ownerKey, false}, {nullptr, ownerKey, false},
        {nullptr, guestKey, true}, {owner, guestKey, false},  {owner, longerID, false},
        {owner, "", false},        {owner, "1-../../x-u" + ownerID, false},
        // Inside the slot folder, but in the work folder of another's key.
        {owner, "1-k-u" + std::to_string(second->GetID()) + "/x-u" + ownerID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + (c.actor ? " as a user" : " as a guest"));
        // The actor is set before the key is built and its path asked for, since the same text
        // gives a path to one actor and none to another.
        As(c.actor);
        const HDBDraftKey key(c.key.c_str());
        EXPECT_EQ(FilePath(key), c.given ? Slot(1) + "/" + c.key : "(none)");
    }
}

TEST_F(DBDraftKeyTest, AKeyOfTheCurrentSlotHasTheNextSlotEmptiedAfterTheCommit)
{
    system.requestTime = kMidnightUTC + 2 * 3600 + 1800;  // 02:30 UTC: slot 3
    // Building a key is what queues the folder, so unnamed temporaries are enough. At 02:30 the
    // current slot is 3 and the next is 1; the two keys of slot 3 below both name slot 1's folder,
    // which must be queued once.
    HDBDraftKey("1-old");
    EXPECT_TRUE(GetPendingDatabaseRemovals().folders.empty()) << "slot 1's key clears nothing at 02:30";
    HDBDraftKey("3-now");
    HDBDraftKey(nullptr);
    ASSERT_EQ(GetPendingDatabaseRemovals().folders.size(), 1u) << "one folder, named once";
    EXPECT_STREQ(GetPendingDatabaseRemovals().folders[0].GetText(), Slot(1).c_str());
    // Emptied so that an entry found after the next key could come from that key alone.
    GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    HDBDraftKey("../3");
    EXPECT_TRUE(GetPendingDatabaseRemovals().folders.empty()) << "no key, no clearing";
}

TEST_F(DBDraftKeyTest, CreateFolderMakesTheDraftRootAndTheSlotFolder)
{
    As(owner);
    const HDBDraftKey key(nullptr);
    ASSERT_TRUE(key.CreateFolder());
    EXPECT_TRUE(IsDirectory(Slot(1).c_str()));
    EXPECT_STREQ(HDBDraftKey::GetRootPath().GetText(), (scratch.Path() + "/DB/File").c_str());
    EXPECT_FALSE(HDBDraftKey("").CreateFolder()) << "the empty key has no slot folder";
    // The key already exists when the file folder changes, so CreateFolder works out the path when
    // it is called; a missing parent makes it fail and is not created.
    system.fileDirectory = scratch.Path() + "/missing/files";
    EXPECT_FALSE(key.CreateFolder()) << "a file folder that is not there";
    EXPECT_FALSE(IsDirectory((scratch.Path() + "/missing").c_str()));
}

TEST_F(DBDraftKeyTest, TheYearDefaultsOfTheDatePickers)
{
    HValue year;
    year.SetInt(2010);
    HValue text;
    text.SetString("2010");
    EXPECT_EQ(GetStartYearSetting(nullptr), 2000);
    EXPECT_EQ(GetStartYearSetting(&year), 2010);
    EXPECT_EQ(GetStartYearSetting(&text), 2000) << "only an integer value is a setting";
    EXPECT_EQ(GetEndYearSetting(&year), 2010);
    // Without a setting the end year is the current year plus 7, but at least 2000: 2026 gives
    // 2033, 1990 would give 1997 and is raised to 2000, and 1994 gives 2001.
    EXPECT_EQ(GetEndYearSetting(nullptr), 2033) << "December 2026";
    system.requestTime = 631152000;  // 1990-01-01 UTC
    EXPECT_EQ(GetEndYearSetting(nullptr), 2000);
    system.requestTime = 773020800;  // 1994-07-01 UTC, the same year in every zone
    EXPECT_EQ(GetEndYearSetting(nullptr), 2001);
}

} // namespace
