// List methods on maps and records, and the modifiers that read the
// system's holidays and today's date.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TXTools/values/HDateTime.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "script/ScriptNames.h"
#include "ScriptTestHost.h"

namespace {

// A map kept as a plain list of key and object pairs, searched from the front. It does not refuse
// a key that is already there, so a script method that must not replace or repeat an entry has to
// check before it calls Add.
class FakeMap : public HObject, public HMap {
public:
    // The cast matters: with two base classes the HMap part can lie at another address than the
    // object, and the void pointer must point to that part.
    void* GetInterface(int kind) override { return kind == IFACE_MAP ? static_cast<HMap*>(this) : nullptr; }
    int Add(const HValue& key, HObject* object) override
    {
        m_entries.emplace_back(key, object);
        return 1;
    }
    int Remove(const HValue& key, uint32_t id) override
    {
        // Removes the entries where both key and ID match and returns their number. A right key
        // with the wrong ID removes nothing.
        return static_cast<int>(std::erase_if(m_entries, [&](const auto& e) { return e.first == key && e.second->GetID() == id; }));
    }
    int RemoveKey(const HValue& key) override
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                m_entries.erase(it);
                return 1;
            }
        }
        return 0;
    }
    int Contains(const HValue& key) override { return Lookup(key) != nullptr; }
    HObject* Lookup(const HValue& key) override
    {
        for (const auto& entry : m_entries)
            if (entry.first == key)
                return entry.second;
        return nullptr;
    }
    // Renames the first entry that matches key and ID, leaving its object and position alone. It
    // does not check whether the new key is already used.
    int ChangeKey(const HValue& key, uint32_t id, const HValue& newKey) override
    {
        for (auto& entry : m_entries) {
            if (entry.first == key && entry.second->GetID() == id) {
                entry.first = newKey;
                return 1;
            }
        }
        return 0;
    }
    HIterator* Iterate() override { return nullptr; }

    // The objects are borrowed and must outlive the map's use of them.
    std::vector<std::pair<HValue, HObject*>> m_entries;
};

HValue Date(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    HValue value;
    return value.SetDate(date);
}

} // namespace

TEST(ScriptListMethodsTest, RecordsAndMapsAnswerTheirMethods)
{
    ScriptTestHost host;
    HRecord record(nullptr);
    FakeMap map;
    HTarget first(nullptr), second(nullptr);
    // The two IDs tell the objects apart in the output: alpha must still show 41 after the second
    // Put with the same key.
    first.SetID(41);
    second.SetID(42);
    FakeObject plain;
    host.m_system.SetObject("Rec", &record);
    host.m_system.SetObject("Map", &map);
    host.m_system.SetObject("First", &first);
    host.m_system.SetObject("Second", &second);
    host.m_system.SetObject("Plain", &plain);
    // Lines starting with a quote are statements and leave nothing in the page, so five lines of
    // output remain. Names such as $Rec.$k take the field or key from a variable, here field 3.
    // Query gives 1 for a field that is set and empty text otherwise.
    std::string page =
        "'$Rec.Put 3 hello\n"
        "'$k = 3\n"
        "'$q3 = $Rec.Query 3\n"
        "'$q4 = $Rec.Query 4\n"
        "field=$Rec.$k q3=$q3 q4=[$q4]\n"
        "'$Rec.Remove 3\n"
        "'$q3 = $Rec.Query 3\n"
        "removed q3=[$q3]\n"
        "'$Map.Put alpha $First\n"
        "'$Map.Put alpha $Second\n"     // the key is taken: nothing changes
        "'$Map.Put beta $Plain\n"       // not a stored object: nothing is added
        "'$key = alpha\n"
        "alpha=$Map.$key.id\n"
        "'$Map.Rehash alpha 41 gamma\n"
        "'$key = gamma\n"
        "gamma=$Map.$key.id\n"
        "'$Map.Remove gamma 41\n"
        "gone=[$Map.$key.id]\n";
    EXPECT_EQ(host.Run(page), "field=hello q3=1 q4=[]\nremoved q3=[]\nalpha=41\ngamma=41\ngone=[]\n");
    // The page removes only gamma, so an empty map also proves that neither beta nor the second
    // alpha was ever added.
    EXPECT_TRUE(map.m_entries.empty());
}

TEST(ScriptListMethodsTest, DayColoursFollowTheHolidayMap)
{
    ScriptTestHost host;
    FakeMap holidays;
    FakeObject marker;
    // The holiday test goes by the key, and the marker object merely fills the entry.
    holidays.Add(Date(2024, 3, 4), &marker);  // a Monday
    host.m_system.SetObject("Holidays", &holidays);
    struct {
        HValue date;
        const char* modifier;
        bool colouring;
        const char* colour;
    } cases[] = {
        {Date(2024, 3, 4), "FGColor", true, "#ff0000"},
        {Date(2024, 3, 4), "Color", true, "#ffcccc"},
        {Date(2024, 3, 4), "FGColor", false, "#000000"},
        {Date(2024, 3, 10), "HDColor", false, "#ffcccc"},  // Sundays need no holiday map
        {Date(2024, 3, 9), "FGColor", true, "#0000ff"},
        {Date(2024, 3, 6), "HDColor", true, "#ffffcc"},
        {Date(2040, 3, 6), "Color", true, ""},              // no weekday outside 1970-2037
    };
    // With colouring on, the Monday gets the holiday colours; with it off, its text is plain
    // black. The Sunday keeps its colour even with the switch off, and Saturday the 9th has a blue
    // of its own.
    for (const auto& c : cases) {
        // The modifiers read this switch from the host, so it has to be set before each
        // ApplyModifier call.
        host.m_holidayColouring = c.colouring;
        EXPECT_STREQ(GetValueText(ApplyModifier(c.date, c.modifier)), c.colour) << c.modifier;
    }
}

TEST(ScriptListMethodsTest, OmitShortensDateTimesByTheirDistanceFromToday)
{
    ScriptTestHost host;  // today is 5 March 2024
    auto stamp = [](int year, int month, int day, int hour, int minute) {
        HDateTime dateTime{};
        dateTime.Set(year, month, day, hour, minute, 0, 0);
        HValue value;
        return value.SetTimeStamp(dateTime.GetTimeT());
    };
    // The year is dropped by distance, not by calendar year: 1 December 2023 is three months back
    // and gives "12/1", while 1 February 2023 is over a year back and keeps its year. A time on
    // the same day shows just the hour and minute.
    struct {
        HValue value;
        const char* text;
    } cases[] = {
        {stamp(2024, 3, 5, 9, 5), "9:05"},
        {stamp(2024, 1, 5, 9, 5), "1/5"},
        {stamp(2023, 12, 1, 0, 0), "12/1"},
        {stamp(2023, 2, 1, 0, 0), "2023/2/1"},
        {stamp(2022, 12, 1, 0, 0), "2022/12/1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetValueText(ApplyModifier(c.value, "Omit")), c.text) << c.text;
    // A value with a date but no time gives empty text, even for today.
    HValue noTime = Date(2024, 3, 5);
    EXPECT_STREQ(GetValueText(ApplyModifier(noTime, "Omit")), "");
}
