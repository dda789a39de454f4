// A process that commits and closes the stores more than once (a batch job
// committing step by step): a later cycle that ends without its commit
// keeps nothing of what it wrote, whatever the earlier cycles committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "objects/model/HObject.h"
#include "objects/store/HDatabase.h"
#include "system/DataSystemFixture.h"

namespace {

class CommitCloseCycles : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({{"Ver", 10851}});
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Calendar", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    std::string Stored()
    {
        return ReadStore("calendar.odbx", [](HSQLiteDatabase& store) {
            HObject* root = store.GetObject("Calendar");
            return std::to_string(root->GetProperty("First")->GetInt()) + " " +
                   std::to_string(root->GetProperty("Second")->GetInt());
        });
    }
};

TEST_F(CommitCloseCycles, ACycleThatFailsAfterAnEarlierCommitKeepsNothingOfItsOwn)
{
    const int code = RunRequest(1, {}, [](TestRootSystem& system) {
        system.OpenForWriting("Calendar");
        system.GetObject("Calendar")->SetProperty("First", 1);
        system.Commit();
        system.Close();
        system.GetObject("Calendar")->SetProperty("Second", 1);
        // Written into the store's transaction, as a long step does on
        // its way, and then the step fails.
        system.GetStore("Calendar")->WriteChanges();
        HTHROW(HServerException, 101);
    });
    EXPECT_EQ(code, 101);
    EXPECT_EQ(Stored(), "1 0");
}

} // namespace
