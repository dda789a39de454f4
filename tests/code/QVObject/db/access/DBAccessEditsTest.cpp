// Edits of the access settings on a real database store: a setting from an
// edit page's parameters, single grants on the record access (with the
// creator index following "Creator" and a stale setting starting afresh),
// the advanced operations, the creation right with its older form, copies,
// the reset of a whole database, and the rule that only the database's
// designer (the administrator for the catalogue) changes rights, by a
// posted form, with nothing written on a refusal.
#include <gtest/gtest.h>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/search/DBQuery.h"
#include "objects/model/HProperties.h"

namespace {

// The fixture adds one String field to the database and reads settings as they are stored, so the
// tests can compare exact bit masks. Each test edits a setting through the functions under test,
// then looks it up again from inner. A reload by CommitAll replaces the objects and Rebind renews
// inner and the other kept pointers, so a setting or field pointer taken before a reload must not
// be used after it.
class DBAccessEditsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        fid = NewField("String")->GetID();
    }
    // Looked up anew on each call and null while the database has no record access, which is the
    // state the fixture starts in.
    HDBAccess* RecordAccess() { return FindAccess(inner); }
    // An absent grant reads as 0, the same as a stored 0; a test that must tell the two apart uses
    // Has.
    static uint32_t GrantOf(HObject* setting, const char* name)
    {
        return setting->GetProperty(name)->GetDWord();
    }
    static bool Has(HObject* setting, const char* name) { return setting->GetProperty(name)->GetTag() != 0; }
    // The qualified call bypasses any override in the access class, so the stored entry is read
    // even when the setting is stale. An id without an entry reads as 0.
    static uint32_t EntryOf(HDBBaseAccess* setting, uint32_t id)
    {
        return setting->HRecord::GetValue(id)->GetDWord();
    }
    HObject* CreatorIndex() { return dynamic_cast<HTarget*>(inner)->GetObject("CreatorIndex"); }

    uint32_t fid = 0;
};

// User and Creator are both missing from the parameters, yet they fare differently: User is
// dropped, while Creator keeps its 5, because the parameters do not decide the creator's grant.
TEST_F(DBAccessEditsTest, ParametersReplaceTheWholeSettingButItsCreator)
{
    HDBAccess* setting = Grant(inner, HDBBaseAccess::kAll);
    setting->SetProperty("User", 7);
    setting->SetProperty("Creator", 5);
    Entry(setting, second, 15);
    HProperties parameters;
    parameters.Add("All")->GetValue().SetString("1");
    parameters.Add("Guest")->GetValue().SetString("");
    // Of the five names that begin with a digit, 90012 alone becomes an entry, which the count of
    // 1 below proves. 0 is no usable id, 13 has an empty value, 1x is not a number throughout, and
    // 4294967296 is 2 to the 32nd, one more than a 32-bit id can hold; cut to 32 bits it would
    // turn into 0.
    parameters.Add("90012")->GetValue().SetString("3");
    parameters.Add("0")->GetValue().SetString("15");
    parameters.Add("13")->GetValue().SetString("");
    parameters.Add("1x")->GetValue().SetString("15");
    parameters.Add("4294967296")->GetValue().SetString("15");
    SetAccessFromParameters(setting, parameters);

    EXPECT_EQ(GrantOf(setting, "All"), 1u);
    EXPECT_FALSE(Has(setting, "User")) << "a grant the page left out goes";
    EXPECT_FALSE(Has(setting, "Guest"));
    EXPECT_EQ(GrantOf(setting, "Creator"), 5u);
    EXPECT_EQ(setting->GetValueCount(), 1);
    EXPECT_EQ(EntryOf(setting, 90012), 3u);
    EXPECT_EQ(EntryOf(setting, second->GetID()), 0u) << "the old entries go";
    EXPECT_EQ(setting->GetProperty("MTime")->GetInt(), system.requestTime);
}

// The four flags add up as read 1, write 2, create 4 and delete 8, so read, write and delete give
// 11. The rows run in order on one setting, and the last one depends on that: the unknown target
// Nobody must leave All at the 2 stored by the fifth row. The lower-case guest row shows that the
// case of a target's name does not matter.
TEST_F(DBAccessEditsTest, RecordAccessEntriesFollowTheCommonRule)
{
    // Kept in a named string because the table stores its c_str() pointer, which would dangle if
    // it came from a temporary.
    const std::string secondID = std::to_string(second->GetID());
    struct Case {
        const char* target;
        bool read, write, create, remove;
        const char* property;  // null: the entry of the second user
        uint32_t expected;
    } cases[] = {
        {"Guest", true, false, false, false, "Guest", 1},
        {"guest", true, true, false, true, "Guest", 11},
        {"User", true, true, true, true, "User", 15},
        {"User", false, false, false, false, "User", 0},
        {"All", false, true, false, false, "All", 2},
        {secondID.c_str(), true, false, true, false, nullptr, 5},
        {secondID.c_str(), false, false, false, false, nullptr, 0},
        {"Nobody", true, true, true, true, "All", 2},
    };
    for (const Case& c : cases) {
        SetRecordAccessEntry(did, c.target, c.read, c.write, c.create, c.remove);
        HDBAccess* setting = RecordAccess();
        ASSERT_NE(setting, nullptr);
        const uint32_t got = c.property ? GrantOf(setting, c.property) : EntryOf(setting, second->GetID());
        EXPECT_EQ(got, c.expected) << c.target;
        EXPECT_EQ(inner->GetProperty("MTime")->GetInt(), system.requestTime);
    }
}

// Without a setting the records are open, so the first edit has to write All as 15 before its own
// grant. Otherwise taking rights from guests would shut out everybody else as well.
TEST_F(DBAccessEditsTest, AFirstRecordAccessEditGrantsEverybodyFirst)
{
    SetRecordAccessEntry(did, "Guest", false, false, false, false);
    EXPECT_EQ(GrantOf(RecordAccess(), "All"), 15u);
}

// The index exists just as long as the creator holds a grant. Read and create give 1 + 4 = 5 and
// build it; an edit with no rights removes the Creator property altogether, not merely setting it
// to 0, and the index goes with it.
TEST_F(DBAccessEditsTest, CreatorGrantBuildsAndRemovesTheCreatorIndex)
{
    EXPECT_EQ(CreatorIndex(), nullptr);
    SetRecordAccessEntry(did, "Creator", true, false, true, false);
    // Fetched again so that the checks do not rely on the old pointer outliving the edit.
    inner = InnerOf(database);
    EXPECT_EQ(GrantOf(RecordAccess(), "Creator"), 5u);
    EXPECT_NE(CreatorIndex(), nullptr);
    SetRecordAccessEntry(did, "Creator", false, false, false, false);
    inner = InnerOf(database);
    EXPECT_FALSE(Has(RecordAccess(), "Creator"));
    EXPECT_EQ(CreatorIndex(), nullptr);
}

TEST_F(DBAccessEditsTest, AStaleRecordAccessStartsAfreshAtItsFirstEdit)
{
    HDBAccess* setting = Grant(inner, HDBBaseAccess::kAll);
    setting->SetProperty("Creator", 15);
    Entry(setting, member, 15);
    // A time of 1000 lies before the ConnectTime of 2000 set below, which makes the setting stale.
    // Its Creator grant and the member's entry must then be dropped by the next edit, not carried
    // into a setting that counts as current again.
    setting->SetProperty("MTime", HValue().SetTimeStamp(1000));
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    CommitAll();
    SetRecordAccessEntry(did, std::to_string(second->GetID()).c_str(), true, false, false, false);
    // The reload in CommitAll replaced the object the earlier pointer referred to.
    setting = RecordAccess();
    EXPECT_FALSE(Has(setting, "Creator"));
    EXPECT_EQ(setting->GetValueCount(), 1);
    EXPECT_EQ(EntryOf(setting, member->GetID()), 0u);
    EXPECT_EQ(EntryOf(setting, second->GetID()), 1u);
    // Touched, the setting is current: the next edit keeps the entry.
    SetRecordAccessEntry(did, std::to_string(member->GetID()).c_str(), true, true, false, false);
    EXPECT_EQ(EntryOf(RecordAccess(), second->GetID()), 1u);
    EXPECT_EQ(EntryOf(RecordAccess(), member->GetID()), 3u);
}

// The seven flags stand for the bits 1 to 64 in the order of the arguments, and a new setting
// starts with all of them, 127. The first, fourth and seventh give 1 + 8 + 64 = 73 for Guest. The
// later edit of All replaces the 127 by 2 + 16 + 32 = 50 and does not add to it.
TEST_F(DBAccessEditsTest, AdvancedAccessStartsOpenThenTakesTheGrant)
{
    SetAdvancedAccessEntry(did, "Guest", true, false, false, true, false, false, true);
    HDBAdvancedAccess* setting = FindAdvancedAccess(inner);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(GrantOf(setting, "All"), 127u);
    EXPECT_EQ(GrantOf(setting, "Guest"), 1u + 8u + 64u);
    SetAdvancedAccessEntry(did, "All", false, true, false, false, true, true, false);
    EXPECT_EQ(GrantOf(setting, "All"), 2u + 16u + 32u);
}

TEST_F(DBAccessEditsTest, CreateAccessStartsFromTheOlderSetting)
{
    // The creation right belongs to the administrator; without the flag the calls below would
    // throw 10104.
    system.admin = true;
    struct Case {
        const char* older;
        const char* grantedProperty;
    } cases[] = {{nullptr, "All"}, {"1", "User"}};
    for (const Case& c : cases) {
        HTarget* sys = dynamic_cast<HTarget*>(GetChildObject(db, "System", IFACE_TARGET, "Object"));
        // The older CreateAccess counts only while no AccessCreate exists, so the one left by the
        // previous case has to go first. No older value then starts with All at 3, and "1" starts
        // with User at 3.
        sys->RemoveObject("AccessCreate");
        if (c.older)
            sys->SetProperty("CreateAccess", c.older);
        else
            sys->RemoveProperty("CreateAccess");
        SetCreateAccessEntry(std::to_string(second->GetID()).c_str(), true, false);
        HDBCreateAccess* setting = FindSystemCreateAccess();
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(GrantOf(setting, c.grantedProperty), 3u) << (c.older ? c.older : "none");
        // The other of the two properties must be absent, so that the start value opens creation
        // to one audience and not to both.
        EXPECT_EQ(Has(setting, c.grantedProperty[0] == 'A' ? "User" : "All"), false);
        EXPECT_EQ(EntryOf(setting, second->GetID()), 1u);
    }
    SetCreateAccessEntry("User", false, true);
    EXPECT_EQ(GrantOf(FindSystemCreateAccess(), "User"), 2u);
}

TEST_F(DBAccessEditsTest, CopiesTakeEveryStoredEntryAndTheSourcesTime)
{
    HDBQueries* queries = GetOrCreateQueries(inner);
    HDBQuery* source = queries->NewQuery();
    HDBQuery* target = queries->NewQuery();
    CopyAccess(target, source);
    EXPECT_EQ(FindAccess(target), nullptr) << "no source setting, nothing made";

    HDBAccess* from = Grant(source, HDBBaseAccess::kRead);
    from->SetProperty("Guest", 1);
    Entry(from, member, 15);
    // The source is made stale, 1000 against 2000. The copy has to take this time over: stamped
    // with the request's time instead, it would bring the source's outdated entries back into
    // force.
    from->SetProperty("MTime", HValue().SetTimeStamp(1000));
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    HDBAccess* old = Grant(target, HDBBaseAccess::kAll);
    old->SetProperty("User", 15);
    Entry(old, second, 15);
    CopyAccess(target, source);
    HDBAccess* to = FindAccess(target);
    EXPECT_EQ(GrantOf(to, "All"), 1u);
    EXPECT_EQ(GrantOf(to, "Guest"), 1u);
    EXPECT_FALSE(Has(to, "User"));
    // Asked of the base class, so the stored entries are counted whatever the access class answers
    // for a stale setting.
    EXPECT_EQ(to->HRecord::GetValueCount(), 1);
    EXPECT_EQ(EntryOf(to, member->GetID()), 15u) << "the stale source's entry is copied as stored";
    EXPECT_EQ(EntryOf(to, second->GetID()), 0u);
    EXPECT_EQ(to->GetProperty("MTime")->GetTimeStamp(), 1000);
    EXPECT_FALSE(to->IsCurrent()) << "and stays as stale as its source";
}

// Write includes read here, so write alone stores 3, unlike the record access, where it stores 2.
// The edit stamps the MTime of the object that owns the setting, and an unknown field id is
// refused with 501.
TEST_F(DBAccessEditsTest, ObjectAndFieldEntriesGrantReadOrReadAndWrite)
{
    EXPECT_EQ(ThrownCode([&] { GetFieldAccessSetting(inner, 999999); }), 501);
    HDBBaseAccess* setting = GetFieldAccessSetting(inner, fid);
    HObject* field = FindField(inner, fid);
    struct Case {
        bool read, write;
        uint32_t expected;
    } cases[] = {{true, false, 1}, {false, true, 3}, {true, true, 3}, {false, false, 0}};
    for (const Case& c : cases) {
        SetObjectAccessEntry(field, setting, "Guest", c.read, c.write);
        EXPECT_EQ(GrantOf(setting, "Guest"), c.expected);
        EXPECT_EQ(field->GetProperty("MTime")->GetInt(), system.requestTime);
    }
}

TEST_F(DBAccessEditsTest, AResetOpensEverySettingOfTheDatabase)
{
    Entry(Grant(inner, 0), second, 1);
    RecordAccess()->SetProperty("Creator", 15);
    // Creator was set directly on the setting, which builds no index, so one is made by hand for
    // the reset to remove.
    GetChildObject(inner, "CreatorIndex", IFACE_MAP, "DWordMap");
    HDBAdvancedAccess* advanced = GetAdvancedAccess(inner);
    advanced->SetProperty("All", 0);
    advanced->SetProperty("Guest", 1);
    HObject* field = FindField(inner, fid);
    Entry(Grant(field, 1), second, 3);
    HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
    Grant(query, 0);
    HDBFormView* view = GetOrCreateFormViews(inner)->NewFormView();
    Grant(view, 1);
    HDBAllAccess* all = GetOrCreateAllAccess(inner);
    all->GetOrCreateFieldLayoutAccess()->SetAllBits(0);
    HObject* comments = GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object");
    Grant(comments, 0);

    ResetDatabaseAccess(inner);
    HDBAccess* records = RecordAccess();
    EXPECT_EQ(GrantOf(records, "All"), 15u);
    EXPECT_FALSE(Has(records, "Creator"));
    EXPECT_EQ(records->GetValueCount(), 0);
    EXPECT_EQ(CreatorIndex(), nullptr);
    EXPECT_EQ(GrantOf(advanced, "All"), 127u);
    EXPECT_FALSE(Has(advanced, "Guest"));
    HDBAccess* fieldAccess = FindAccess(field);
    // A field opens to 3, read and write, while the records, queries, views, comments and field
    // layout open to 15 and the advanced operations to 127.
    EXPECT_EQ(GrantOf(fieldAccess, "All"), 3u);
    EXPECT_EQ(fieldAccess->GetValueCount(), 0);
    for (HObject* object : {static_cast<HObject*>(query), static_cast<HObject*>(view), comments})
        EXPECT_EQ(GrantOf(FindAccess(object), "All"), 15u);
    EXPECT_EQ(GrantOf(FindDBAccessChild(all, "FieldLayout"), "All"), 15u);
}

TEST_F(DBAccessEditsTest, OnlyTheDesignerChangesRightsWithNothingWrittenOnARefusal)
{
    HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
    Grant(query, 1);
    // Ids are kept instead of pointers because ExpectDesignRightTable reloads the stores before
    // each operation. The lambdas find their objects again when they run, and they see the renewed
    // inner through the fixture.
    const uint32_t queryID = query->GetID();
    HDBQuery* copy = GetOrCreateQueries(inner)->NewQuery();
    const uint32_t copyID = copy->GetID();
    // SetObjectAccessEntry below is handed the result of FindAccess, so the field needs a setting
    // beforehand.
    Grant(FindField(inner, fid), 3);
    const auto queryOf = [&](uint32_t id) { return FindQueries(inner)->GetQuery(id); };
    ExpectDesignRightTable({
        {"SetAccessFromParameters", [&] { SetAccessFromParameters(FindAccess(queryOf(queryID)), HProperties()); }},
        {"SetRecordAccessEntry", [&] { SetRecordAccessEntry(did, "Guest", true, false, false, false); }},
        {"SetAdvancedAccessEntry",
         [&] { SetAdvancedAccessEntry(did, "Guest", true, false, false, false, false, false, false); }},
        {"SetObjectAccessEntry",
         [&] {
             HObject* field = FindField(inner, fid);
             SetObjectAccessEntry(field, FindAccess(field), "Guest", true, false);
         }},
        {"CopyAccess", [&] { CopyAccess(queryOf(copyID), queryOf(queryID)); }},
        {"ResetDatabaseAccess", [&] { ResetDatabaseAccess(inner); }},
    });
}

// The owner, and then the administrator, hold the right in question, so 14011 can come from the
// missing form post alone. The record access must still be absent, since even a first edit would
// have created it.
TEST_F(DBAccessEditsTest, RightsChangeOnlyByAPostedForm)
{
    system.formPost = false;
    CommitAll();
    EXPECT_EQ(ThrownCode([&] { SetRecordAccessEntry(did, "Guest", true, false, false, false); }), 14011);
    EXPECT_EQ(ThrownCode([&] { ResetDatabaseAccess(inner); }), 14011);
    system.admin = true;
    EXPECT_EQ(ThrownCode([&] { SetCreateAccessEntry("All", true, true); }), 14011);
    EXPECT_EQ(RecordAccess(), nullptr);
}

TEST_F(DBAccessEditsTest, TheCreationRightIsTheAdministratorsAlone)
{
    CommitAll();
    // Filled after CommitAll, because the reload replaces the user objects. Owning a database is
    // not enough here: without the administrator's flag the owner gets 10104.
    struct Actor {
        HObject* user;
        bool admin;
        int code;
    } actors[] = {{nullptr, false, 10102}, {owner, false, 10104}, {owner, true, 0}};
    for (const Actor& actor : actors) {
        As(actor.user);
        system.admin = actor.admin;
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { SetCreateAccessEntry("All", true, true); }), actor.code);
        if (actor.code != 0) {
            EXPECT_FALSE(AnyStoreChanged(before));
        }
    }
}

} // namespace
