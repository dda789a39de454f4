// The portal's store hooks as the program binds them, in requests of a
// scratch installation: the fetch lock is on disk as soon as it is taken,
// so the fetch's close without writing keeps it and a second request that
// comes while the first still fetches finds it taken; the close drops what
// the request had not committed, ends the login and keeps the main store
// shut, while the "Biz" store opens again, now for writing.
#include <gtest/gtest.h>

#include <string>

#include "QV/program/ProgramServices.h"
#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/BizServices.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/store/DatabasePath.h"
#include "system/DataSystemFixture.h"

namespace {

class PortalHooks : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"alice"});
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "biz", 0, nullptr));
        HSQLiteDatabase biz;
        ASSERT_TRUE(biz.Create(path.GetText(), 3, nullptr));
        ASSERT_EQ(biz.SetObject("Biz", biz.CreateObject("Object")), 1);
        ASSERT_TRUE(biz.Commit(1));
        ASSERT_TRUE(biz.Close(nullptr));
    }
    // A request of alice's with the program's services bound.
    int Request(int method, const std::function<void(TestRootSystem&)>& body)
    {
        return RunRequest(method, {}, [&](TestRootSystem& system) {
            RegisterBTreeApplicationClasses();
            InstallProgramServices();
            system.LogIn(userIDs["alice"]);
            body(system);
        });
    }
    std::string BizProperty(const char* name)
    {
        return ReadStore("biz.odbx", [name](HSQLiteDatabase& store) {
            const HValue* value = store.GetObject("Biz")->GetProperty(name);
            return value->GetTag() == HValue::kTimeStamp ? "ts" : std::string(value->GetString());
        });
    }
};

TEST_F(PortalHooks, TheLockIsOnDiskAtOnceAndOutlivesTheFetchsClose)
{
    const int code = Request(HServer::kPost, [&](TestRootSystem& system) {
        system.GetObject("Config")->SetProperty("Unsaved", "main");
        system.GetObject("Biz")->SetProperty("Unsaved", "biz");
        Note(HBizLogic::TakeFetchLock() ? "taken" : "refused");
        GetBizServices().closeStoresForFetch();
        Note(system.IsLoggedIn() ? "logged in" : "nobody");
        Note(system.GetObject("Config") ? "main open" : "main shut");
        // A second request while this one still fetches, with every store
        // given up.
        const int second = Request(HServer::kGet, [&](TestRootSystem&) {
            Note(HBizLogic::TakeFetchLock() ? "second taken" : "second refused");
        });
        Note("second " + std::to_string(second));
        HObject* biz = system.GetObject("Biz");
        Note(biz && biz->GetProperty("LTime")->GetTag() == HValue::kTimeStamp ? "lock seen" : "no lock");
        HTHROW(HServerException, 999);  // the fetch fails: nothing more is committed
    });
    EXPECT_EQ(code, 999);
    EXPECT_EQ(Notes(), "taken\nnobody\nmain shut\nsecond refused\nsecond 0\nlock seen\n");
    EXPECT_EQ(BizProperty("LTime"), "ts");
    EXPECT_EQ(BizProperty("Unsaved"), "");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            return std::string(store.GetObject("Config")->GetProperty("Unsaved")->GetString());
                        }),
              "");
}

TEST_F(PortalHooks, AfterTheLockTheBizStoreIsWrittenEvenByAGet)
{
    ASSERT_EQ(Request(HServer::kGet, [&](TestRootSystem& system) {
                  Note(HBizLogic::TakeFetchLock() ? "taken" : "refused");
                  GetBizServices().closeStoresForFetch();
                  system.GetObject("Biz")->SetProperty("Stored", "contents");
              }),
              0);
    EXPECT_EQ(Notes(), "taken\n");
    EXPECT_EQ(BizProperty("Stored"), "contents");
    // The next request within 300 seconds is refused and changes nothing.
    ASSERT_EQ(Request(HServer::kPost, [&](TestRootSystem&) {
                  Note(HBizLogic::TakeFetchLock() ? "taken" : "refused");
              }),
              0);
    EXPECT_EQ(Notes(), "taken\nrefused\n");
}

TEST_F(PortalHooks, WithoutTheBizStoreNoLockIsTaken)
{
    std::filesystem::remove(scratch / "tx5/data/biz.odbx");
    ASSERT_EQ(Request(HServer::kPost, [&](TestRootSystem&) {
                  Note(HBizLogic::TakeFetchLock() ? "taken" : "refused");
              }),
              0);
    EXPECT_EQ(Notes(), "refused\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/biz.odbx"));
}

} // namespace
