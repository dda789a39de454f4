// Per-user database data in the logged-in user's personal store: made on
// first use under the database's id, read back after a reload, kept apart
// per user and per database, touched view fields only from "VFID"
// arguments, and record notices recycled through their pool.
#include <gtest/gtest.h>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

// Exercises the per-user store by acting as one user after another through As and calling the
// personal-data functions, which read and write for whoever is acting. Tests that check what
// survives call Reload, which commits, reopens the store and looks the users up again. The
// database ids 7 and 8 are plain numbers here: the tests create no database for them.
class DBPersonalDataTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        As(owner);
    }
    std::vector<std::string> TouchedFields(uint32_t did)
    {
        std::vector<std::string> texts;
        HVector* fields = InterfaceOf<HVector>(GetPersonalAppData(did)->GetObject("TouchViewFields"));
        for (int32_t i = 0; fields && i < fields->GetCount(); ++i) {
            const char* text = fields->GetAt(i)->GetText();
            texts.emplace_back(text ? text : "<none>");
        }
        return texts;
    }
    void Reload()
    {
        // The ids are taken before the reload because the pointers are looked up again by them
        // afterwards. Only users, owner and second are refreshed here; a test must find other
        // objects again itself, as the notice test does by comparing ids.
        const uint32_t ownerID = owner->GetID();
        const uint32_t secondID = second->GetID();
        ASSERT_TRUE(main.CommitAndReload(1)) << main.GetErrorText();
        users = dynamic_cast<HContainerList*>(main.GetObject("Users"));
        owner = dynamic_cast<HTarget*>(users->GetByID(ownerID));
        second = dynamic_cast<HTarget*>(users->GetByID(secondID));
        As(owner);
    }
};

TEST_F(DBPersonalDataTest, SettingsAreTheUsersOwnPerDatabaseAndReadBack)
{
    EXPECT_EQ(GetVisibleMemo(7, 5), 5) << "the caller's default until set";
    EXPECT_TRUE(GetViewAccessTime(7).IsEmpty());
    TouchViewAccessTime(7);
    SetVisibleMemo(7, 0);
    SetSmartViewField(7, HValue().SetInt(42));
    SetRecordAccessTime(7, 1001);
    SetLibraryImageView(true);
    // Moves the clock on between the two record accesses, so database 7 must read back requestTime
    // - 60 and database 8 requestTime. Without the step, mixed-up entries would look the same.
    system.requestTime += 60;
    SetRecordAccessTime(8, 1001);

    Reload();
    EXPECT_EQ(GetPersonalAppData(7)->GetProperty("DID")->GetInt(), 7);
    EXPECT_EQ(GetViewAccessTime(7).GetTimeStamp(), system.requestTime - 60);
    // The stored 0 must win over the default of 5, so a zero that was set is not taken for a value
    // never set.
    EXPECT_EQ(GetVisibleMemo(7, 5), 0);
    EXPECT_EQ(GetSmartViewField(7).GetInt(), 42);
    EXPECT_EQ(GetRecordAccessTime(7, 1001).GetTimeStamp(), system.requestTime - 60);
    EXPECT_EQ(GetRecordAccessTime(8, 1001).GetTimeStamp(), system.requestTime);
    EXPECT_TRUE(GetRecordAccessTime(7, 1002).IsEmpty());
    EXPECT_TRUE(IsLibraryImageViewOn());

    As(second);
    EXPECT_EQ(GetVisibleMemo(7, 5), 5) << "another user's data is his own";
    EXPECT_TRUE(GetRecordAccessTime(7, 1001).IsEmpty());
    EXPECT_FALSE(IsLibraryImageViewOn());
    // With nobody logged in, reading falls back to the caller's default, while writing a setting
    // or making a notice throws 10102.
    As(nullptr);
    EXPECT_EQ(GetVisibleMemo(7, 5), 5);
    EXPECT_EQ(ThrownCode([] { SetVisibleMemo(7, 1); }), 10102);
    EXPECT_EQ(ThrownCode([] { NewRecordNotice(7); }), 10102);
}

TEST_F(DBPersonalDataTest, TouchedViewFieldsFollowTheVFIDArguments)
{
    // The rows run in order on one store and build on each other. The first keeps order and
    // duplicates, the second has no VFID and so leaves the first row's list in place, and the
    // third replaces it with a single empty string.
    struct Case {
        std::vector<const char*> vfids;
        std::vector<std::string> stored;
    } cases[] = {
        {{"12", "5", "12"}, {"12", "5", "12"}},
        {{}, {"12", "5", "12"}},
        {{""}, {""}},
    };
    for (const Case& c : cases) {
        HProperties arguments;
        // Present in every row, so the second row's arguments are not empty; they merely hold no
        // VFID.
        arguments.Add("Other")->GetValue().SetString("x");
        for (const char* vfid : c.vfids)
            arguments.Add("VFID")->GetValue().SetString(vfid);
        SetTouchViewFields(7, arguments);
        EXPECT_EQ(TouchedFields(7), c.stored) << c.vfids.size();
    }
}

TEST_F(DBPersonalDataTest, NoticesAreReusedWithoutWhatTheyHeld)
{
    // Removing a notice that was never made must pass quietly and make nothing that can be found.
    RemoveRecordNotice(7, 3);
    EXPECT_EQ(FindRecordNotice(7, 3), nullptr);
    HObject* first = NewRecordNotice(7);
    // A new notice carries no record number; it is found by number only once the caller has set
    // RNumber.
    first->SetProperty("RNumber", 3);
    first->SetProperty("Kind", "edited");
    const uint32_t firstID = first->GetID();
    EXPECT_EQ(FindRecordNotice(7, 3), first);
    EXPECT_EQ(FindRecordNotice(7, 4), nullptr);
    HObject* other = NewRecordNotice(8);
    other->SetProperty("RNumber", 3);
    EXPECT_EQ(FindRecordNotice(7, 3), first) << "each database has its own";

    RemoveRecordNotice(7, 3);
    EXPECT_EQ(FindRecordNotice(7, 3), nullptr);
    Reload();
    HObject* reused = NewRecordNotice(7);
    // The same id after a reload shows that the pool itself is stored, not just kept in memory.
    EXPECT_EQ(reused->GetID(), firstID);
    EXPECT_TRUE(reused->GetProperty("Kind")->IsEmpty());
    EXPECT_TRUE(reused->GetProperty("RNumber")->IsEmpty());
    reused->SetProperty("RNumber", 9);
    EXPECT_EQ(FindRecordNotice(7, 9), reused);
    HObject* db = GetGeneralSystem()->GetObject("Personal")->GetObject("DB");
    // The two are the reused notice of database 7 and the one of database 8. The pool is at 0
    // because its one notice was taken out again.
    EXPECT_EQ(InterfaceOf<HCollection>(db->GetObject("RecordNoticesAll"))->GetCount(), 2) << "never deleted";
    EXPECT_EQ(InterfaceOf<HCollection>(dynamic_cast<HTarget*>(db)->GetRelation("RecordNoticesPool"))->GetCount(), 0);
    EXPECT_NE(NewRecordNotice(7)->GetID(), firstID) << "an empty pool makes a new one";
}

} // namespace
