// The data system's part in a database's files: a store file made by a
// request that ends without committing is removed with it, and a purged
// database's store goes only once the request has committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DataSystemFixture.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"

namespace {

// Runs requests in forked children and then looks, from the parent, at which store files are left
// in the scratch folder. The body of a request puts paths on one of two lists of
// GetPendingDatabaseRemovals: newStoreFiles for files that go when the request fails, storeFiles
// for files that go after its commit. The lists are filled in the child, so nothing noted in one
// request reaches the next; only the files on disk carry over.
class DatabaseStoreRemoval : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({{"SchemeVer", 12}}, {"ann"});
    }
    std::string StoreFile(uint32_t did) const { return scratch / ("tx5/data/db/" + std::to_string(did) + ".dbmx"); }
};

TEST_F(DatabaseStoreRemoval, ANewStoreGoesWithARequestThatDoesNotCommit)
{
    struct Case {
        bool fails;
        bool kept;
    };
    // The throw skips SetFinalPhase and Commit in RunRequest: the first case answers 402 and loses
    // 7.dbmx, the second answers 0 and keeps it.
    for (const Case one : {Case{true, false}, Case{false, true}}) {
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            ASSERT_TRUE(system.CreateDatabaseStoreFile(7));
            GetPendingDatabaseRemovals().newStoreFiles.push_back(StoreFile(7).c_str());
            if (one.fails)
                HTHROW(HServerException, 402);
        });
        EXPECT_EQ(code, one.fails ? 402 : 0);
        EXPECT_EQ(std::filesystem::exists(StoreFile(7)), one.kept) << "failed request: " << one.fails;
        std::filesystem::remove(StoreFile(7));
    }
}

TEST_F(DatabaseStoreRemoval, APurgedStoreGoesOnlyAfterTheCommit)
{
    ASSERT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                  ASSERT_TRUE(system.CreateDatabaseStoreFile(7));
                  ASSERT_TRUE(system.CreateDatabaseStoreFile(8));
              }),
              0);
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem&) {
                  GetPendingDatabaseRemovals().storeFiles.push_back(StoreFile(7).c_str());
                  HTHROW(HServerException, 501);
              }),
              501);
    EXPECT_TRUE(std::filesystem::exists(StoreFile(7))) << "not committed";
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem&) {
                  GetPendingDatabaseRemovals().storeFiles.push_back(StoreFile(7).c_str());
              }),
              0);
    EXPECT_FALSE(std::filesystem::exists(StoreFile(7)));
    // Store 8 was never listed, so a commit removes just the listed paths.
    EXPECT_TRUE(std::filesystem::exists(StoreFile(8)));
}

} // namespace
