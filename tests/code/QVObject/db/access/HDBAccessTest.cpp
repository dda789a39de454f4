// The access settings' classes: the creator rules, resetting a setting,
// the advanced-operation setting made with defaults or converted from its
// older form, the built-in entries' settings, the creation rights and the
// object checks.
#include <gtest/gtest.h>

#include "db/DBTestSupport.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "objects/model/SharedValues.h"

namespace {

// Compares addresses, not contents: a denial is answered with the one shared true value, so
// another value that happens to equal 1 does not pass for it.
bool IsTrue(const HValue* value) { return value == &GetTrueValue(); }

} // namespace

// The creator's rights depend on the Creator bits and on the setting as a whole. A setting that
// allows nobody anything denies the creator too. In the second setting All is 15 but Creator is 1,
// so the creator may read and not write: the bits of All do not fill in for missing Creator bits.
TEST_F(DBTest, CreatorRightsNeedAValidSettingWithCreatorBits)
{
    HObject* inner = InnerOf(NewDatabase("Orders"));
    HDBAccess* access = Grant(inner, 0);
    Entry(access, NewUser("gone"), 0);  // an entry of nothing
    users->RemoveAll();
    EXPECT_TRUE(IsTrue(access->GetProperty("DenyCreatorRead"))) << "allows nothing to anybody";
    EXPECT_FALSE(IsReadableByCreator(inner));

    HDBAccess* open = Grant(inner, 15, "Other");
    open->SetProperty("Creator", 1u);
    EXPECT_FALSE(IsTrue(open->GetProperty("DenyCreatorRead")));
    EXPECT_TRUE(IsTrue(open->GetProperty("DenyCreatorWrite")));
    EXPECT_TRUE(IsTrue(open->GetProperty("IsCreatorValid")));
    // With Creator at 0 the creator rule no longer applies, although All still grants 15.
    open->SetProperty("Creator", 0u);
    EXPECT_EQ(open->GetProperty("IsCreatorValid"), &HValue::GetNullValue());
}

// A mask of 0 leaves no All property at all, not one holding 0. The properties are read through
// HTarget to see what is stored, past any override in the access class.
TEST_F(DBTest, SetAllBitsLeavesOnlyTheOneGrant)
{
    HDBAccess* access = Grant(InnerOf(NewDatabase("Orders")), 0);
    for (const char* name : {"All", "User", "Guest", "Creator"})
        access->SetProperty(name, 5u);
    Entry(access, second, 15);
    access->SetAllBits(0);
    for (const char* name : {"All", "User", "Guest", "Creator"})
        EXPECT_TRUE(access->HTarget::GetProperty(name)->IsEmpty()) << name;
    EXPECT_EQ(access->GetValueCount(), 0);
    access->SetAllBits(3);
    EXPECT_EQ(access->HTarget::GetProperty("All")->GetInt(), 3);
}

// Finding does not create: FindAdvancedAccess returns null until GetAdvancedAccess has made the
// setting, and afterwards both return that same object. All starts at 127, the seven operation
// bits, so even a guest is denied nothing.
TEST_F(DBTest, TheAdvancedSettingIsMadeWithEveryOperationAllowed)
{
    HObject* inner = InnerOf(NewDatabase("Orders"));
    EXPECT_EQ(FindAdvancedAccess(inner), nullptr);
    HDBAdvancedAccess* advanced = GetAdvancedAccess(inner);
    EXPECT_EQ(advanced->HTarget::GetProperty("All")->GetInt(), 127);
    EXPECT_EQ(advanced->GetValueCount(), 0);
    As(nullptr);
    EXPECT_EQ(advanced->GetProperty("DenyDownloadAttach"), &HValue::GetNullValue());
    EXPECT_EQ(FindAdvancedAccess(inner), advanced);
    EXPECT_EQ(GetAdvancedAccess(inner), advanced);
}

// The older form is a plain access setting under the same child name. Its All of 1 turns into 31,
// which is 1 + 2 + 4 + 8 + 16, so the two higher bits stay off. An entry is carried over only from
// a setting that is not stale; in the last case 10 lies before the ConnectTime of 20 and the entry
// is lost.
TEST_F(DBTest, AnOlderAdvancedSettingIsConvertedOnce)
{
    struct Case {
        const char* name;
        uint32_t all;
        bool entryOfSecond;
        bool stale;
        uint32_t expectedAll;
        bool secondMayExport;
    } cases[] = {
        {"All 1 becomes the five old operations", 1, false, false, 31, true},
        {"invalid becomes an empty setting", 0, false, false, 0, false},
        {"a current entry is carried over", 0, true, false, 0, true},
        {"a stale entry is not", 0, true, true, 0, false},
    };
    for (const Case& c : cases) {
        HObject* inner = InnerOf(NewDatabase(c.name));
        HDBAccess* old = Grant(inner, c.all, "AdvancedAccess");
        if (c.entryOfSecond) {
            Entry(old, second, 1);
            old->SetProperty("User", 0u);
            old->SetProperty("Guest", 2u);  // keeps the stale one valid
        }
        if (c.stale) {
            old->SetProperty("MTime", HValue().SetTimeStamp(10));
            db->SetProperty("ConnectTime", HValue().SetTimeStamp(20));
        }
        HDBAdvancedAccess* converted = GetAdvancedAccess(inner);
        // With ConnectTime gone the converted setting cannot count as stale by it, so a refusal
        // below shows that the entry was not carried over.
        db->RemoveProperty("ConnectTime");
        ASSERT_NE(converted, nullptr) << c.name;
        EXPECT_STREQ(converted->ClassName(), "DBAdvancedAccess");
        EXPECT_EQ(converted->HTarget::GetProperty("All")->GetDWord(), c.expectedAll) << c.name;
        As(second);
        EXPECT_EQ(converted->GetProperty("DenyCSVExport") != &GetTrueValue(), c.secondMayExport) << c.name;
        EXPECT_TRUE(IsTrue(converted->GetProperty("DenyRecordCopy"))) << c.name << ": never carried over";
        // A second call must return the converted object and not convert again.
        EXPECT_EQ(GetAdvancedAccess(inner), converted) << c.name;
    }
}

// A child of another class is neither converted nor overwritten: asking for the setting throws
// 502, while the plain lookup answers null.
TEST_F(DBTest, AnAdvancedSettingOfAForeignClassIsAnError)
{
    HObject* inner = InnerOf(NewDatabase("Orders"));
    GetChildObject(inner, "AdvancedAccess", IFACE_TARGET, "DBAllAccess");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetAdvancedAccess(inner); }), 502);
    EXPECT_EQ(FindAdvancedAccess(inner), nullptr);
}

// With the Query setting at 1 the built-in entry is hidden from the second user. The owner still
// sees it, because his entry in EditAccess makes him an administrator of the database. The View
// entry has no setting of its own and stays open.
TEST_F(DBTest, BuiltInEntriesAreHiddenOnlyFromThoseWhoDoNotAdministerTheDatabase)
{
    HDBDatabase* database = NewDatabase("Orders");
    HObject* inner = InnerOf(database);
    EXPECT_TRUE(IsAllQueryAllowed(inner)) << "no AllAccess";
    HDBAllAccess* all = GetOrCreateAllAccess(inner);
    all->GetOrCreateQueryAccess()->SetAllBits(1);
    HDBAccess* edit = Grant(database, 0, "EditAccess");
    Entry(edit, owner, 15);
    As(second);
    EXPECT_FALSE(IsAllQueryAllowed(inner));
    EXPECT_TRUE(IsAllViewAllowed(inner)) << "no View setting";
    EXPECT_FALSE(IsAllQueryAllowedByDID(database->GetID()));
    As(owner);
    EXPECT_TRUE(IsAllQueryAllowed(inner));
}

// The steps go from the weakest rule to the strongest, so their order matters. With nothing stored
// even a guest may create; CreateAccess at 1 asks for a login; and AccessCreate, once it holds the
// owner's entry, overrides CreateAccess, so the second user loses the right he had just before.
TEST_F(DBTest, CreationRightsFollowTheSystemSetting)
{
    As(nullptr);
    EXPECT_TRUE(CanCreateFolder()) << "no System";
    HObject* systemObject = GetChildObject(db, "System", IFACE_TARGET, "Object");
    EXPECT_TRUE(CanCreateFolder()) << "neither AccessCreate nor CreateAccess";
    systemObject->SetProperty("CreateAccess", 1);
    EXPECT_FALSE(CanCreateDatabase());
    As(second);
    EXPECT_TRUE(CanCreateDatabase());
    HDBCreateAccess* create = GetOrCreateSystemCreateAccess();
    EXPECT_EQ(FindSystemCreateAccess(), create);
    Entry(create, owner, HDBCreateAccess::kCreateDatabase);
    EXPECT_FALSE(CanCreateFolder());
    EXPECT_FALSE(CanCreateDatabase());
    EXPECT_TRUE(IsTrue(create->GetProperty("DenyCreateLibrary")));
    As(owner);
    EXPECT_FALSE(CanCreateFolder());
    EXPECT_TRUE(CanCreateDatabase());
}

// The checks by creator ask what the setting grants a creator, whoever is logged in, so their
// answers are the same in each row. Creator is 10, which is 2 + 8: write and delete without read.
// With no setting the field is readable by all, but no creator right exists.
TEST_F(DBTest, ObjectChecksTableOverEveryRight)
{
    HObject* field = GetChildObject(InnerOf(NewDatabase("Orders")), "Field", IFACE_TARGET, "Object");
    EXPECT_TRUE(IsObjectReadable(field));
    EXPECT_FALSE(IsReadableByCreator(field));
    HDBAccess* access = Grant(field, HDBBaseAccess::kRead);
    access->SetProperty("Creator", 10u);
    Entry(access, owner, 15);
    struct Case {
        HObject* who;
        bool read, write, remove, full;
    } cases[] = {
        {nullptr, true, false, false, false},
        {second, true, false, false, false},
        {owner, true, true, true, true},
    };
    for (const Case& c : cases) {
        As(c.who);
        EXPECT_EQ(IsObjectReadable(field), c.read);
        EXPECT_EQ(IsObjectWritable(field), c.write);
        EXPECT_EQ(IsObjectDeletable(field), c.remove);
        EXPECT_EQ(IsObjectFullyAllowed(field), c.full);
        EXPECT_FALSE(IsReadableByCreator(field));
        EXPECT_TRUE(IsWritableByCreator(field));
        EXPECT_TRUE(IsDeletableByCreator(field));
    }
}

// There are three separate ways to read: the member by his entry, the owner through EditAccess
// although the record setting gives him nothing, and a creator. The second argument decides
// whether the Creator grant counts, which is why the second user gets a different answer for false
// and for true.
TEST_F(DBTest, RecordsAreReadableByTheSettingTheAdministratorsOrTheCreator)
{
    HDBDatabase* database = NewDatabase("Orders");
    HObject* inner = InnerOf(database);
    HDBAccess* access = Grant(inner, 0);
    Entry(access, member, 15);
    access->SetProperty("Creator", 1u);
    Entry(Grant(database, 0, "EditAccess"), owner, 15);
    As(second);
    EXPECT_FALSE(CanReadRecordsByDID(database->GetID(), false));
    EXPECT_TRUE(CanReadRecordsByDID(database->GetID(), true));
    EXPECT_FALSE(CanReadRecordsOf(inner, false));
    As(owner);
    EXPECT_TRUE(CanReadRecordsByDID(database->GetID(), false));
    As(member);
    EXPECT_TRUE(CanReadRecordsOf(inner, false));
}
