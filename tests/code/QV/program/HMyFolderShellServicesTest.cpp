// The shell's personal-folder services against a real system object.
#include "QV/program/HMyFolderShellServices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownText.h"

namespace {

// Unlike the child-process tests, this runs in the test process itself, so it relies on no system
// object being alive there; both questions must throw, not answer false.
TEST(MyFolderShellServices, WithoutASystemNothingIsGranted)
{
    HMyFolderShellServices services;
    EXPECT_EQ(ThrownText([&] { services.IsAdministrator(); }), "server 501");
    EXPECT_EQ(ThrownText([&] { services.AreRemovalStoresOpen(); }), "server 501");
}

TEST(MyFolderShellServices, TheRemovalStoresOfAnInstallation)
{
    ScratchDirectory scratch;
    // The data folder stays empty: the removal stores count as open even with no store file in it.
    std::filesystem::create_directories(scratch / "tx5/data");
    SetUserDirectory((scratch.Path() + "/").c_str());
    {
        HGeneralServerLayer server;
        HQVSystem system;
        HMyFolderShellServices services;
        EXPECT_TRUE(services.AreRemovalStoresOpen());
        EXPECT_FALSE(services.IsAdministrator()) << "no administrator mode in this session";
        services.CommitRemovalPortion();  // nothing open for writing: nothing to commit
    }
    // The inner block has already destroyed services, system and server, in that order, so the
    // directory changes under none of them, and later tests don't inherit this scratch path.
    SetUserDirectory(nullptr);
}

}  // namespace
