// The module switches: a module is on exactly while its switch file is a
// file, names are found without regard to case, the settings lines read
// as written in the file, answers are kept per object, and only the
// administrator switches a module from a template.
#include "QVObject/common/HQVModules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HSystemServices.h"

namespace {

class ModuleTestSystem : public HGeneralSystem {
public:
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return 0; }
    const char* GetFileDirectory() override { return ""; }
    HFileActions& GetFileActions() override { return actions; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    RecordedFileActions actions;
    bool admin = false;
    bool formPost = true;
};

class ModuleSwitches : public testing::Test {
protected:
    ModuleSwitches()
    {
        SetUserDirectory(scratch.Path().c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        SetSystem(&system);
    }
    ~ModuleSwitches() override
    {
        SetSystem(nullptr);
        SetUserDirectory(nullptr);
    }

    void WriteSwitch(const std::string& name, const std::string& text)
    {
        std::ofstream(scratch / ("tx5/module/" + name), std::ios::binary) << text;
    }
    std::string SwitchText(const std::string& name)
    {
        std::ifstream file(scratch / ("tx5/module/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    bool HasSwitch(const std::string& name) { return std::filesystem::exists(scratch / ("tx5/module/" + name)); }

    static std::string Setting(HObject* module, const char* key)
    {
        const HValue* value = module->GetProperty(key);
        return value == &HValue::GetNullValue() ? "(null)" : value->GetString();
    }

    ScratchDirectory scratch;
    ModuleTestSystem system;
};

} // namespace

TEST_F(ModuleSwitches, NamesAreFoundWithoutRegardToCase)
{
    WriteSwitch("Mail", "");
    HQVModules modules;
    EXPECT_TRUE(modules.IsAvailable("mail"));
    EXPECT_TRUE(modules.IsUsable("MAIL"));
    ASSERT_NE(modules.GetObject("mail"), nullptr);
    EXPECT_EQ(modules.GetObject("mail"), modules.GetObject("Mail"));
    EXPECT_EQ(Setting(modules.GetObject("mail"), "available"), "1");
    EXPECT_FALSE(modules.IsAvailable("Schedule"));
    EXPECT_TRUE(modules.GetObject("Schedule")->GetProperty("Available") == &HValue::GetNullValue()) << "null, not false";
    EXPECT_EQ(modules.GetObject("Calendar"), nullptr);
    EXPECT_FALSE(modules.IsAvailable("Calendar"));
    EXPECT_FALSE(modules.IsUsable(""));
}

TEST_F(ModuleSwitches, AFolderAtTheSwitchPathIsNoSwitch)
{
    std::filesystem::create_directory(scratch / "tx5/module/Mail");
    HQVModules modules;
    EXPECT_FALSE(modules.IsAvailable("Mail"));
    EXPECT_FALSE(modules.IsUsable("Mail"));
}

TEST_F(ModuleSwitches, SettingsLinesReadAsWritten)
{
    WriteSwitch("Address", " Section = Sales = East \r\n; Hidden=1\n=orphan\nno equals sign\nlower=low\r\n"
                           "Repeat=first\nREPEAT=second\nEmpty=\n");
    HQVModules modules;
    HObject* address = modules.GetObject("Address");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Section", "Sales = East"}, {"; Hidden", "(null)"}, {"Hidden", "(null)"},  {"", "(null)"},
        {"no equals sign", "(null)"}, {"LOWER", "low"},       {"repeat", "second"}, {"Empty", ""},
        {"Missing", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Setting(address, c.key), c.value) << c.key;
}

TEST_F(ModuleSwitches, SwitchingKeepsOrRemovesTheFile)
{
    HQVModules modules;
    auto* mail = static_cast<HQVModule*>(modules.GetObject("Mail"));
    EXPECT_TRUE(mail->SetAvailable(false)) << "off without a file";
    EXPECT_FALSE(HasSwitch("Mail"));
    ASSERT_TRUE(mail->SetAvailable(true));
    EXPECT_EQ(SwitchText("Mail"), "");
    WriteSwitch("Mail", "Port=110\n");
    EXPECT_TRUE(mail->SetAvailable(true)) << "on twice";
    EXPECT_EQ(SwitchText("Mail"), "Port=110\n");
    EXPECT_EQ(Setting(mail, "Port"), "110");
    EXPECT_TRUE(mail->SetAvailable(false));
    EXPECT_FALSE(HasSwitch("Mail"));
    EXPECT_EQ(Setting(mail, "Port"), "(null)") << "read before, but the module is off now";
    modules.SetAvailable(HQVModules::kModuleCount, true);
    modules.SetAvailable(-1, true);
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "tx5/module"));
    modules.SetAvailable(16, true);
    EXPECT_TRUE(HasSwitch("Link"));
}

TEST_F(ModuleSwitches, AnswersAreKeptForTheLifeOfTheObject)
{
    HQVModules first;
    EXPECT_FALSE(first.IsAvailable("ToDo"));
    WriteSwitch("ToDo", "");
    EXPECT_FALSE(first.IsAvailable("ToDo")) << "asked once";
    HQVModules second;
    EXPECT_TRUE(second.IsAvailable("ToDo"));
}

// A switch through the object renews everything it answers about the
// module: the usable state, and the settings, which went with the file.
TEST_F(ModuleSwitches, ASwitchRenewsTheObjectsAnswers)
{
    WriteSwitch("Schedule", "Start=9\n");
    HQVModules modules;
    auto* schedule = static_cast<HQVModule*>(modules.GetObject("Schedule"));
    EXPECT_TRUE(modules.IsUsable("Schedule"));
    EXPECT_EQ(Setting(schedule, "Start"), "9");
    ASSERT_TRUE(schedule->SetAvailable(false));
    EXPECT_FALSE(modules.IsUsable("Schedule"));
    EXPECT_FALSE(modules.IsAvailable("Schedule"));
    ASSERT_TRUE(schedule->SetAvailable(true));
    EXPECT_TRUE(modules.IsUsable("Schedule"));
    EXPECT_EQ(SwitchText("Schedule"), "");
    WriteSwitch("Schedule", "Start=10\n");
    EXPECT_EQ(Setting(schedule, "Start"), "10") << "read anew after the switch";
    WriteSwitch("Schedule", "Start=11\n");
    EXPECT_EQ(Setting(schedule, "Start"), "10") << "and kept from then on";

    HQVModules other;
    EXPECT_FALSE(other.IsUsable("Project"));
    other.SetAvailable(1, true);
    EXPECT_TRUE(other.IsUsable("Project")) << "the table's switch by index as well";
}

// A page of any visitor could otherwise switch an application off for
// everybody, and another site's request the administrator's browser.
TEST_F(ModuleSwitches, OnlyTheAdministratorSwitchesFromATemplate)
{
    const struct {
        bool admin;
        bool formPost;
        bool switched;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        system.admin = c.admin;
        system.formPost = c.formPost;
        HQVModules modules;
        HValue on;
        on.SetInt(1);
        modules.GetObject("Bulletin")->SetProperty("Available", on);
        modules.GetObject("Bulletin")->SetProperty("Other", on);
        EXPECT_EQ(HasSwitch("Bulletin"), c.switched) << c.admin << c.formPost;
        EXPECT_EQ(HasSwitch("Other"), false);
    }
}
