// "qv -x upgrade" over main stores written with older data scheme versions:
// every version ends at 12 and the log names the step; from version 2 or
// below the mail settings lose "DenyMailUse" and the performance settings
// "DisableBinaryScript" and the default modules are switched on, "Mail"
// only where "DenyMailUse" was 0, while from 9 and up all that stays as it
// was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/ObjectLookup.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

struct UpgradeSchemeCase {
    int scheme;  // 0: no "SchemeVer" stored
    int denyMailUse;
    bool dropsOldSettings;
};

class UpgradeSchemeRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        // The module switches live in the installation's files.
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(scratch.Path()));
    }
    // The main store at that scheme with the older settings in place.
    void MakeOlderStore(int scheme, int denyMailUse)
    {
        std::map<std::string, int> config = {{"Ver", 10851}};
        if (scheme != 0)
            config["SchemeVer"] = scheme;
        MakeMainStore(config, {"taro"});
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* settings = store.GetObject("Config");
        GetChildObject(settings, "Mail", IFACE_TARGET, "Object")->SetProperty("DenyMailUse", denyMailUse);
        GetChildObject(settings, "Performance", IFACE_TARGET, "Object")->SetProperty("DisableBinaryScript", 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // "SchemeVer Ver DenyMailUse DisableBinaryScript" as stored, "-" for none.
    std::string Settings()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* config = store.GetObject("Config");
            const auto text = [](HObject* object, const char* name) {
                const HValue* value = object ? object->GetProperty(name) : nullptr;
                return !value || value->IsEmpty() ? std::string("-") : std::to_string(value->GetInt());
            };
            return text(config, "SchemeVer") + " " + text(config, "Ver") + " " +
                   text(config->GetObject("Mail"), "DenyMailUse") + " " +
                   text(config->GetObject("Performance"), "DisableBinaryScript");
        });
    }
    // The module switch files, by name.
    std::set<std::string> Modules() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch / "tx5/module"))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string Log() const { return ScratchDirectory::Read(scratch / "tx5/log/sched/dynamic/upgrade.log"); }
};

TEST_F(UpgradeSchemeRun, EverySchemeEndsAtTwelveAndOnlyOldOnesDropOldSettings)
{
    const UpgradeSchemeCase cases[] = {{0, 0, true}, {1, 1, true}, {2, 0, true}, {9, 1, false}, {11, 0, false}};
    for (const UpgradeSchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeOlderStore(c.scheme, c.denyMailUse);
        fs::remove(scratch / "tx5/module/Schedule");
        fs::remove(scratch / "tx5/module/Mail");
        if (c.denyMailUse)
            std::ofstream(scratch / "tx5/module/Mail") << "";
        const std::set<std::string> modulesBefore = Modules();
        fs::remove(scratch / "tx5/log/sched/dynamic/upgrade.log");
        const CgiResult run = RunCgiProcess(scratch / "qv.cgi", {"-x", "upgrade", "-s"},
                                            {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 120);
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        const std::string from = std::to_string(c.scheme == 0 ? 1 : c.scheme);
        EXPECT_NE(Log().find("] Upgrading Tarvex Quaden scheme version from " + from + " to 12...\r\n"),
                  std::string::npos)
            << Log();
        EXPECT_EQ(Log().find("Upgrading Tarvex Quaden version from"), std::string::npos) << "Ver is current";
        const std::string deny = std::to_string(c.denyMailUse);
        EXPECT_EQ(Settings(), c.dropsOldSettings ? "12 10851 - -" : "12 10851 " + deny + " 1");
        const std::set<std::string> modules = Modules();
        if (c.dropsOldSettings) {
            EXPECT_TRUE(modules.count("Schedule")) << "a default module is switched on";
            EXPECT_EQ(modules.count("Mail"), c.denyMailUse ? 0u : 1u) << "mail follows DenyMailUse";
        } else {
            EXPECT_EQ(modules, modulesBefore) << "no module switched";
        }
    }
}

} // namespace
