// The decision of the stored access settings: random settings against an
// independent model of the grant rule for a guest, users without rights,
// users with their own entry and members of a granted group, every mask;
// the validity and currency rules; and the batch-job exemption, which a
// process that carries a web server's CGI variables never gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "ChildProcesses.h"
#include "db/DBTestSupport.h"
#include "QVObject/db/access/DBAccessRules.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "TXTools/files/Environment.h"
#include "objects/model/SharedValues.h"

namespace {

// The single bits cannot tell adding grants up from finding one grant that holds them; the masks
// 3, 6 and 15 can, since their bits may lie in different grants.
constexpr uint32_t kMasks[] = {1, 2, 4, 8, 15, 3, 6};

// Entries are keyed by user or group ID in one map, as on the real setting. 0 in the three plain
// grants means that nothing is granted.
struct ModelSetting {
    uint32_t all = 0, user = 0, guest = 0;
    std::map<uint32_t, uint32_t> entries;
};

// Grant 5 covers mask 4 but not mask 3, because 5 & 3 leaves 1.
bool Covers(uint32_t grant, uint32_t mask) { return (grant & mask) == mask; }

// The rule as users are told it: one grant must hold every bit.
bool ModelDenied(const ModelSetting& setting, uint32_t mask, HObject* user, const std::vector<uint32_t>& groupIDs)
{
    // All is tested before the actor is looked at, because it reaches guests as well as users.
    if (Covers(setting.all, mask))
        return false;
    // A guest is settled here by the guest grant alone, so the lines below may use the user
    // pointer. The guest grant in turn never helps a signed-in user.
    if (!user)
        return !Covers(setting.guest, mask);
    if (Covers(setting.user, mask))
        return false;
    // A missing entry and an entry of 0 come to the same for the masks used here: neither covers a
    // bit.
    auto covers = [&](uint32_t id) {
        auto found = setting.entries.find(id);
        return found != setting.entries.end() && Covers(found->second, mask);
    };
    if (covers(user->GetID()))
        return false;
    // Each group stands alone: an own entry of 1 and a group entry of 2 do not cover mask 3.
    for (uint32_t group : groupIDs) {
        if (covers(group))
            return false;
    }
    return true;
}

// A grant of 0 is tested as an absent property, not as a stored 0.
void SetGrant(HDBBaseAccess* access, const char* name, uint32_t grant)
{
    if (grant)
        access->SetProperty(name, grant);
    else
        access->RemoveProperty(name);
}

} // namespace

TEST_F(DBTest, RandomSettingsDecideAsTheGrantModelForEveryActorAndMask)
{
    HDBDatabase* database = NewDatabase("Orders");
    // The fixed seed makes the round number in a failure message lead back to the same setting on
    // the next run.
    std::mt19937 random(151);
    std::uniform_int_distribution<uint32_t> grant(0, 15);
    struct Actor {
        HObject* user;
        std::vector<uint32_t> groups;
    };
    // The groups are written out by hand so that the model does not depend on the membership
    // lookup it is compared with.
    const std::vector<Actor> actors = {
        {nullptr, {}}, {owner, {}}, {second, {}}, {member, {sales->GetID()}}};
    for (int round = 0; round < 200; ++round) {
        ModelSetting model;
        // All is drawn in about one round of three. It decides first for all actors, so a frequent
        // All would hide the user, guest and entry steps behind it.
        model.all = random() % 3 == 0 ? grant(random) : 0;
        model.user = random() % 2 ? grant(random) : 0;
        model.guest = random() % 2 ? grant(random) : 0;
        // An entry may be drawn as 0, which gives an entry that exists but grants nothing. The
        // casts give both pointers the one type a braced list in a range-for needs.
        for (HObject* who : {static_cast<HObject*>(owner), static_cast<HObject*>(sales)}) {
            if (random() % 2)
                model.entries[who->GetID()] = grant(random);
        }
        HDBAccess* access = GetOrCreateAccess(InnerOf(database));
        // The rounds share one database, so the grants of the round before must go first; an entry
        // left over would be unknown to the model.
        access->SetAllBits(0);
        SetGrant(access, "All", model.all);
        SetGrant(access, "User", model.user);
        SetGrant(access, "Guest", model.guest);
        for (const auto& [id, mask] : model.entries)
            access->SetValue(id, HValue().SetInt(static_cast<int32_t>(mask)));
        // The same setting reached by database ID. Both views must give the same decision, so that
        // a caller may ask either.
        HDBAccessSetting* gateView = GetDatabaseAccessRules().FindDatabaseAccess(database->GetID());
        for (const Actor& actor : actors) {
            // The one-argument IsDenied and the Deny properties are not told whom they decide for,
            // so the current user must be switched before they are asked.
            As(actor.user);
            for (uint32_t mask : kMasks) {
                const bool expected = ModelDenied(model, mask, actor.user, actor.groups);
                EXPECT_EQ(access->IsDenied(mask) != 0, expected) << round << " mask " << mask;
                EXPECT_EQ(gateView->IsDenied(mask, actor.user), expected) << round << " gate mask " << mask;
                // A guest has no ID to pass, so this form is asked for users alone.
                if (actor.user) {
                    EXPECT_EQ(access->IsDenied(mask, actor.user->GetID()) != 0, expected) << round;
                }
            }
            // Each name is a property that stands for a fixed mask; "Deny" and "DenyFull" both ask
            // for 15.
            static constexpr std::pair<const char*, uint32_t> kNames[] = {
                {"Deny", 15}, {"DenyRead", 1}, {"DenyWrite", 2}, {"DenyCreate", 4}, {"DenyDelete", 8}, {"DenyFull", 15}};
            for (const auto& [name, mask] : kNames) {
                // The comparison is by address: a denied property answers with the shared true
                // value itself.
                EXPECT_EQ(access->GetProperty(name) == &GetTrueValue(),
                          ModelDenied(model, mask, actor.user, actor.groups))
                    << round << " " << name;
            }
        }
    }
}

TEST_F(DBTest, GrantsAreNotAddedUpAndGuestsGetOnlyTheGuestGrant)
{
    HDBAccess* access = Grant(InnerOf(NewDatabase("Orders")), 1);
    access->SetProperty("User", 2u);
    As(second);
    // Added up, 1 | 2 would cover 3; no single grant here does.
    EXPECT_NE(access->IsDenied(3), 0) << "All 1 and User 2 do not make 3";
    // The user's own entry now holds both bits in one grant, which is enough although All and User
    // stay as they were.
    Entry(access, second, 3);
    EXPECT_EQ(access->IsDenied(3), 0);

    // All must be cleared first, or its bit 1 would let the guest through for mask 1.
    access->SetAllBits(0);
    Entry(access, owner, 15);
    Entry(access, second, 15);
    Entry(access, sales, 15);
    As(nullptr);
    for (uint32_t mask : kMasks)
        EXPECT_NE(access->IsDenied(mask), 0) << mask;
}

TEST_F(DBTest, AGroupEntryCoversWhatTheUsersOwnEntryLacks)
{
    HDBAccess* access = Grant(InnerOf(NewDatabase("Orders")), 0);
    // The own entry fails for 15, so the search has to go on to the group instead of stopping at
    // the first entry found.
    Entry(access, member, 1);
    Entry(access, sales, 15);
    As(member);
    EXPECT_EQ(access->IsDenied(15), 0);
    // When login is allowed the property is the shared null value, not a false value.
    EXPECT_EQ(access->GetProperty("LoginDeny"), &HValue::GetNullValue());
    As(second);
    EXPECT_EQ(access->GetProperty("LoginDeny"), &GetTrueValue());
    // The current user is still second, who has no entry, so this answer can come only from the ID
    // passed in.
    EXPECT_EQ(access->IsEntryDeniedForUser(15, member->GetID()), 0) << "found by id in Users";
    EXPECT_NE(access->IsEntryDeniedForUser(15, 99999), 0) << "an unknown user";
}

TEST_F(DBTest, ValidityNeedsAGrantThatReachesSomebody)
{
    HTarget* emptyGroup = NewGroup("empty");
    const uint32_t goneUser = 88888;
    // The two false rows with an entry of 15 show that the size of a grant does not count when it
    // reaches nobody. Creator alone is enough here, but not in the stale setting of the connect
    // time test below.
    struct Case {
        const char* name;
        std::function<void(HDBAccess*)> fill;
        bool valid;
    } cases[] = {
        {"nothing", [](HDBAccess*) {}, false},
        {"All", [](HDBAccess* a) { a->SetProperty("All", 1u); }, true},
        {"Guest", [](HDBAccess* a) { a->SetProperty("Guest", 4u); }, true},
        {"User", [](HDBAccess* a) { a->SetProperty("User", 2u); }, true},
        {"existing user", [&](HDBAccess* a) { Entry(a, second, 1); }, true},
        {"group with members", [&](HDBAccess* a) { Entry(a, sales, 1); }, true},
        {"deleted user only", [&](HDBAccess* a) { a->SetValue(goneUser, HValue().SetInt(15)); }, false},
        {"empty group only", [&](HDBAccess* a) { Entry(a, emptyGroup, 15); }, false},
        {"Creator only", [](HDBAccess* a) { a->SetProperty("Creator", 1u); }, true},
    };
    HObject* inner = InnerOf(NewDatabase("Orders"));
    for (const Case& c : cases) {
        // The setting is made anew for each case; grants left from the row before could make an
        // invalid one look valid.
        inner->RemoveObject("Access");
        HDBAccess* access = GetOrCreateAccess(inner);
        c.fill(access);
        EXPECT_EQ(access->IsValid(), c.valid) << c.name;
        EXPECT_EQ(access->GetProperty("IsValid") == &GetTrueValue(), c.valid) << c.name;
    }
}

TEST_F(DBTest, AnEmptyUserListMakesEverySettingWithoutAllOrGuestInvalid)
{
    HObject* inner = InnerOf(NewDatabase("Orders"));
    HDBAccess* access = Grant(inner, 0);
    access->SetProperty("User", 15u);
    // With no users left, a User grant of 15 reaches nobody.
    users->RemoveAll();
    EXPECT_FALSE(access->IsValid());
    // A second setting under another name on the same object; its All grant does not depend on the
    // user list.
    HDBAccess* open = Grant(inner, 1, "Other");
    EXPECT_TRUE(open->IsValid());
}

TEST_F(DBTest, ASettingOlderThanTheConnectTimeIgnoresItsEntries)
{
    HDBAccess* access = Grant(InnerOf(NewDatabase("Orders")), 0);
    Entry(access, second, 15);
    access->SetProperty("Creator", 1u);
    access->SetProperty("MTime", HValue().SetTimeStamp(1000));
    // The setting's time of 1000 lies before this 2000, which makes it stale. The one further down
    // has 3000 and counts as current.
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    As(second);
    EXPECT_FALSE(access->IsCurrent());
    // The entry is still stored, but a stale setting counts and lists none, and second's 15 no
    // longer grants even bit 1.
    EXPECT_EQ(access->GetProperty("Count")->GetInt(), 0);
    EXPECT_EQ(access->GetProperty("IsUserValid"), &HValue::GetNullValue());
    auto* ids = InterfaceOf<HVector>(access->GetObject("IDs"));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->GetIterator()->HasNext(), 0);
    EXPECT_NE(access->IsDenied(1), 0);
    EXPECT_FALSE(access->IsValid()) << "stale with only Creator";

    // A setting changed since then uses its entries.
    HDBAccess* fresh = Grant(InnerOf(NewDatabase("Fresh")), 0);
    Entry(fresh, second, 15);
    fresh->SetProperty("MTime", HValue().SetTimeStamp(3000));
    EXPECT_TRUE(fresh->IsCurrent());
    EXPECT_EQ(fresh->GetProperty("Count")->GetInt(), 1);
    // Asked for as "ids" here and as "IDs" above; both spellings have to find the list.
    auto* freshIDs = InterfaceOf<HVector>(fresh->GetObject("ids"));
    HVectorIterator* walk = freshIDs->GetIterator();
    ASSERT_TRUE(walk->HasNext());
    EXPECT_EQ(walk->GetNext()->GetDWord(), second->GetID());
    EXPECT_EQ(fresh->IsDenied(15), 0);
}

TEST_F(DBTest, SettingsAndTheirEntriesSurviveTheStore)
{
    HDBDatabase* database = NewDatabase("Orders");
    HDBAccess* access = Grant(InnerOf(database), 1);
    Entry(access, second, 15);
    HSQLiteDatabase& store = *stores.at(database->GetID());
    ASSERT_TRUE(store.CommitAndReload(1)) << store.GetErrorText();
    // The setting is looked up again after the reload, so that the checks read what the store gave
    // back and not the object filled above.
    HDBAccess* loaded = FindAccess(InnerOf(database));
    ASSERT_NE(loaded, nullptr);
    // The qualified call asks HTarget's own GetProperty and passes over an override in a derived
    // class.
    EXPECT_EQ(loaded->HTarget::GetProperty("All")->GetInt(), 1);
    EXPECT_EQ(loaded->GetProperty("Count")->GetInt(), 1);
    As(second);
    EXPECT_EQ(loaded->IsDenied(15), 0);
}

// In a child process each, so that the environment stays the test
// program's.
TEST(DBCommandLineJob, OnlyAProcessWithoutCgiVariablesIsABatchJob)
{
    // Static because the hook below is a lambda without captures, which can name a static variable
    // but not an ordinary local one.
    static bool s_commandLine = false;
    struct Case {
        const char* name;
        bool serverCommandLine;
        const char* variable;
        bool batch;
    } cases[] = {
        {"console", true, nullptr, true},
        {"web request", false, "REQUEST_METHOD=GET", false},
        {"request without REQUEST_METHOD", true, "GATEWAY_INTERFACE=CGI/1.1", false},
        {"request with an empty query", true, "QUERY_STRING=", false},
        {"server says request", false, nullptr, false},
    };
    for (const Case& c : cases) {
        const int answer = WaitForChildProcess(StartChildProcess([&] {
            // Variables inherited from wherever the tests run would otherwise turn the console
            // case into a request.
            for (const char* name : {"GATEWAY_INTERFACE", "REQUEST_METHOD", "SERVER_PROTOCOL", "SERVER_SOFTWARE",
                                     "SERVER_NAME", "REMOTE_ADDR", "QUERY_STRING", "SCRIPT_NAME"})
                unsetenv(name);
            // The row "QUERY_STRING=" sets an empty value: being present is enough to rule out a
            // batch job.
            if (c.variable)
                PutEnv(c.variable);
            s_commandLine = c.serverCommandLine;
            GetDBShellHooks().isCommandLine = [] { return s_commandLine; };
            return IsCommandLineJob() ? 1 : 0;
        }));
        EXPECT_EQ(answer, c.batch ? 1 : 0) << c.name;
    }
}

TEST_F(DBTest, ABatchJobIsDeniedNothingAndARequestIsNotABatchJob)
{
    HDBAccess* access = Grant(InnerOf(NewDatabase("Orders")), 0);
    static bool s_commandLine = true;
    GetDBShellHooks().isCommandLine = [] { return s_commandLine; };
    const int answer = WaitForChildProcess(StartChildProcess([&] {
        int denied = 0;
        // The answers are added up so that one exit code can speak for all the masks.
        for (uint32_t mask : kMasks)
            denied += access->IsDenied(mask);
        // The hook still reports a command line, and only the environment changes. The last call
        // must be denied, so the exemption may not be remembered from the calls before.
        PutEnv("GATEWAY_INTERFACE=CGI/1.1");
        return denied == 0 && access->IsDenied(1) != 0 ? 1 : 0;
    }));
    EXPECT_EQ(answer, 1);
}
