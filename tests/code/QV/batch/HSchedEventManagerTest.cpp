// Scheduler entry files: registration, reading back through HSchedEvent,
// argument normalising, unregistering, and the file-name rule (a template
// file, and no name that leaves the folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BatchTestFiles.h"
#include "QV/batch/HSchedEvent.h"
#include "QV/batch/HSchedEventManager.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/collections/HHashMapStringToValue.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using BatchTestFiles::ReadWhole;

// Each test works in its own scratch folder, which the constructor makes the user directory. The
// manager is one shared instance for the whole process, so what separates the tests is this
// directory: templates lie below tx5/page, the entry files the manager writes below tx5/data.
class SchedEntries : public ::testing::Test {
protected:
    SchedEntries()
    {
        // An entry file can be registered only under a name that has a template here. The
        // templates may be empty; "restore" gets none and is refused further down.
        std::filesystem::create_directories(scratch / "tx5/page/sched/dynamic");
        for (const char* name : {"backup", "optimize"})
            scratch.Write(std::string("tx5/page/sched/dynamic/") + name, "");
        SetUserDirectory(scratch.Path().c_str());
    }
    // This body runs before the member scratch is destroyed, so the user directory is reset while
    // the folder still exists.
    ~SchedEntries() override { SetUserDirectory(nullptr); }

    std::string EntryFile(const char* name) const { return scratch / (std::string("tx5/data/sched/dynamic/") + name + ".ini"); }
    HSchedEventManager& Manager() { return HSchedEventManager::GetInstance(); }
    static HTime At(int hour, int minute)
    {
        HTime time{};
        time.Set(hour, minute, 0, 0);
        return time;
    }
    // A property of the entry as read from the file again.
    std::string Property(const char* file, const char* entry, const char* name)
    {
        // Gives the value as tag:text, so that a number and a string with the same characters
        // differ. The text is copied out before the event is released and deleted, since the value
        // pointer comes from the event.
        HSchedEvent* event = Manager().GetEvent(file, entry);
        if (!event)
            return "(no entry)";
        const HValue* value = event->GetProperty(name);
        std::string text = std::to_string(value->GetTag()) + ":" + value->GetString();
        event->Release();
        delete event;
        return text;
    }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(SchedEntries, ARegisteredEntryReadsBackWithItsFields)
{
    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", -1, At(9, 5), "-e 3600"));
    HConfigFile file;
    ASSERT_TRUE(file.Load(EntryFile("backup").c_str()));
    HConfigSection& section = file.GetSection("event:backup");
    // The raw keys in the file: 9:05 is split into minute 5 and hour 9, and weekday -1 is stored
    // as "*". Through the event the same weekday reads as -1 again.
    const struct {
        const char* key;
        const char* text;
    } fields[] = {{"minute", "5"}, {"hour", "9"},      {"day", "*"},      {"month", "*"},
                  {"week", "*"},   {"type", "1"},      {"arguments", "-e 3600"}, {"execution", "0"}};
    for (const auto& field : fields) {
        HValue value;
        ASSERT_TRUE(section.Lookup(field.key, value)) << field.key;
        EXPECT_STREQ(value.GetString(), field.text) << field.key;
    }
    EXPECT_EQ(Property("backup", "event:backup", "WDay"), "1:-1");
    EXPECT_EQ(Property("backup", "event:backup", "starttime"), "6:tm.9.5.0");
    // The end is the start plus the seconds of "-e": 9:05 and 3600 seconds give 10:05.
    EXPECT_EQ(Property("backup", "event:backup", "EndTime"), "6:tm.10.5.0");
    EXPECT_EQ(Property("backup", "event:backup", "-e"), "1:3600");
    EXPECT_EQ(Property("backup", "event:backup", "hour"), "1:9");
    // An unknown property still yields a value, with tag 0 and empty text, while an unknown entry
    // yields no event at all.
    EXPECT_EQ(Property("backup", "event:backup", "nothing"), "0:");
    EXPECT_EQ(Property("backup", "event:other", "WDay"), "(no entry)");

    // Registering the same entry again replaces its fields. 23:30 plus 5400 seconds is 25:00,
    // which wraps to 1:00.
    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", 3, At(23, 30), "-e 5400"));
    EXPECT_EQ(Property("backup", "event:backup", "WDay"), "1:3");
    EXPECT_EQ(Property("backup", "event:backup", "EndTime"), "6:tm.1.0.0") << "past midnight";
    // A length of zero and a missing "-e" read alike: the end time has -1 in each part.
    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", 3, At(23, 30), "-e 0"));
    EXPECT_EQ(Property("backup", "event:backup", "EndTime"), "6:tm.-1.-1.-1");
    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", 3, At(23, 30), ""));
    EXPECT_EQ(Property("backup", "event:backup", "EndTime"), "6:tm.-1.-1.-1");
}

TEST_F(SchedEntries, UnusableTimesAndWeekdaysLeaveTheFileAsItWas)
{
    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", -1, At(9, 5), ""));
    // The bytes of a valid entry file; each refused registration below must leave them unchanged,
    // not merely return false.
    const std::string before = ReadWhole(EntryFile("backup"));
    HTime midnight{};
    midnight.Set(24, 0, 0, 0);
    EXPECT_FALSE(Manager().RegisterEvent("backup", "event:backup", -1, midnight, "")) << "hour 24 is no crontab hour";
    EXPECT_FALSE(Manager().RegisterEvent("backup", "event:backup", 7, At(9, 5), ""));
    HTime bad{9, 60, 0, 0};
    EXPECT_FALSE(Manager().RegisterEvent("backup", "event:backup", -1, bad, ""));
    EXPECT_EQ(ReadWhole(EntryFile("backup")), before);
}

TEST_F(SchedEntries, ArgumentsAreNormalisedAndQuotedValuesKeepTheirQuotes)
{
    // Leading blanks go, inner ones stay. A value with a quote inside is wrapped in single quotes
    // and its own single quotes get a backslash, so a'b becomes 'a\'b'; double quotes stay as they
    // are.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"path=a'b -e 3600", "path='a\\'b' -e 3600"},
        {"  -s   -e 10", "-s   -e 10"},
        {"name = value", "name = value"},
        {"x= y z", "x= y z"},  // the blank ends the piece
        {"t=say\"hi\"", "t='say\"hi\"'"},
        {"", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> out;
        HSchedEventManager::ParseArguments(c.text, out);
        EXPECT_STREQ(out.GetText(), c.stored) << c.text;
    }
    HHashMapStringToValue map;
    // An option takes the word after it as its value, but "-s" is followed by another option and
    // "-nomaint" by nothing, so both become 1.
    HSchedEvent::ParseArgumentMap("path='a\\'b' -e 3600 -s -nomaint", map);
    HValue value;
    ASSERT_TRUE(map.Lookup("-e", value));
    EXPECT_EQ(value.GetTag(), HValue::kInteger);
    EXPECT_EQ(value.GetInt(), 3600);
    ASSERT_TRUE(map.Lookup("path", value));
    // The map holds the value with its outer quotes and backslash; a reader that wants the bare
    // text has to strip them.
    EXPECT_STREQ(value.GetString(), "'a\\'b'");
    ASSERT_TRUE(map.Lookup("-s", value));
    EXPECT_EQ(value.GetInt(), 1);
    ASSERT_TRUE(map.Lookup("-nomaint", value)) << "an option at the end is true";
    EXPECT_EQ(value.GetInt(), 1);
}

TEST_F(SchedEntries, UnregisteringKeepsTheSectionAndItsOtherKeys)
{
    // Removing an entry that does not exist counts as success and must not create the file as a
    // side effect.
    EXPECT_TRUE(Manager().UnregisterEvent("backup", "event:none"));
    EXPECT_FALSE(std::filesystem::exists(EntryFile("backup"))) << "nothing saved";

    ASSERT_TRUE(Manager().RegisterEvent("backup", "event:backup", -1, At(2, 0), "-e 60"));
    HConfigFile file;
    ASSERT_TRUE(Manager().OpenEventFile("backup", file));
    HValue extra;
    // A key that registration does not write, placed in the entry's own section, to show that
    // unregistering removes keys one by one and not the whole section.
    file.GetSection("event:backup").SetAt("generations", extra.SetInt(5));
    file.GetSection("resource", true).SetAt("maintenance.message", extra.SetString("Backing up"));
    ASSERT_TRUE(file.Save());

    ASSERT_TRUE(Manager().UnregisterEvent("backup", "event:backup"));
    // The manager saved the file through an object of its own, so this one has to load it again to
    // see the change.
    ASSERT_TRUE(file.Load(EntryFile("backup").c_str()));
    ASSERT_TRUE(file.HasSection("event:backup"));
    HConfigSection& section = file.GetSection("event:backup");
    // Only "generations" is left; the keys that registration wrote are gone.
    EXPECT_EQ(section.GetCount(), 1);
    EXPECT_TRUE(section.Lookup("generations", extra));
    EXPECT_TRUE(file.HasSection("resource"));
}

TEST_F(SchedEntries, OnlyPlainNamesWithATemplateReachAFile)
{
    // A template that a climbing name would find.
    scratch.Write("tx5/page/sched/escape", "");
    scratch.Write("tx5/page/sched/dynamic/.hidden", "");
    for (const char* name : {"restore", "../escape", "..", ".", "", "sub/backup", "back\\up", "..hidden"}) {
        EXPECT_FALSE(Manager().RegisterEvent(name, "event:x", -1, At(1, 0), "")) << name;
        EXPECT_FALSE(Manager().UnregisterEvent(name, "event:x")) << name;
        // Reading reports a bad name by an exception with this code, where registering and
        // unregistering return false.
        EXPECT_EQ(ThrownCode<HQVException>([&] { Manager().GetEvent(name, "event:x"); }), 14143) << name;
    }
    // Where "../escape" would have landed, one level above the entry folder.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/sched/escape.ini"));
    // A plain name with a template still works, so the refusals above come from the names.
    EXPECT_TRUE(Manager().RegisterEvent("optimize", "event:optimize", -1, At(1, 0), ""));
}
