// Every template in fixtures/ that has a .expected file beside it runs with
// the same request and object tree; its page output must equal the file.
// Templates without one (part_*.html) are only included by the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptTestHost.h"
#include "script/HJSONCommand.h"
#include "script/HMathCommand.h"
#include "script/HRegexObject.h"
#include "script/HSanitize.h"
#include "script/HStringCommand.h"

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The request and objects every fixture sees.
struct FixtureWorld {
    explicit FixtureWorld(const std::string& folder) : host(folder)
    {
        host.SetParameter("name", "<Tom & Jerry>");
        host.SetParameter("word", "apple");
        host.SetParameter("mode", "b");
        host.SetParameter("zero", "0");
        for (const char* id : {"1", "2", "3"})
            host.SetParameter("id", id);
        HValue title;
        host.m_system.SetProperty("Title", title.SetString("Portal"));
        for (const char* colour : {"red", "green", "blue"})
            items.AddText(colour);
        const char* names[] = {"Ann", "Ben", "Cy"};
        for (int i = 0; i < 3; ++i) {
            users[i] = std::make_unique<FakeObject>(11 + i);
            HValue name;
            users[i]->SetProperty("Name", name.SetString(names[i]));
            collection.m_elements.push_back(users[i].get());
        }
        host.m_system.SetObject("Items", &items);
        host.m_system.SetObject("Users", &collection);
        host.m_system.SetObject("Profile", &profile);
        commands.SetObject("String", &string);
        commands.SetObject("Math", &math);
        commands.SetObject("JSON", &json);
        host.m_system.SetObject("Command", &commands);
        host.m_system.SetObject("Regex", &regex);
        host.m_system.SetObject("Sanitize", &sanitize);
    }
    ScriptTestHost host;
    FakeVector items;
    FakeCollection collection;
    std::unique_ptr<FakeObject> users[3];
    FakeObject profile;
    FakeObject commands;
    HStringCommand string;
    HMathCommand math;
    HJSONCommand json;
    HRegexObject regex;
    HSanitize sanitize;
};

} // namespace

TEST(ScriptFixturesTest, EveryTemplateWritesItsExpectedPage)
{
    std::filesystem::path folder = std::filesystem::path(QV_TEST_SOURCE_DIR) / "fixtures";
    std::vector<std::filesystem::path> templates;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".expected");
        if (entry.path().extension() == ".html" && std::filesystem::exists(expected))
            templates.push_back(entry.path());
    }
    std::sort(templates.begin(), templates.end());
    ASSERT_GE(templates.size(), 8u);
    for (const auto& page : templates) {
        SCOPED_TRACE(page.filename().string());
        FixtureWorld world(folder.string());
        std::filesystem::path expected = page;
        expected.replace_extension(".expected");
        EXPECT_EQ(world.host.Run(ReadFile(page)), ReadFile(expected));
    }
}
