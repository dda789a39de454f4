// The time span a record form sends back: what its units showed of the
// stored span keeps the stored span whole; anything else is what was typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "db/DBTestSupport.h"

namespace {

class DBRecordFormInputTest : public DBOneDatabaseTest {};

std::string Shown(const HValue& value)
{
    if (value.GetTag() == HValue::kInteger)
        return std::to_string(value.GetInt());
    return value.IsEmpty() ? "(empty)" : "(other)";
}

TEST_F(DBRecordFormInputTest, AnUnchangedSpanKeepsWhatItsUnitsCannotShow)
{
    constexpr int32_t kDayHourMinuteSecond = 86400 + 3600 + 60 + 1;
    const struct {
        const char* what;
        std::vector<const char*> units;
        HValue read;
        HValue stored;
        const char* expected;
    } cases[] = {
        {"hours and minutes, unchanged", {"UnitHour", "UnitMinute"}, HValue().SetInt(90060),
         HValue().SetInt(kDayHourMinuteSecond), "90061"},
        {"hours and minutes, changed", {"UnitHour", "UnitMinute"}, HValue().SetInt(90120),
         HValue().SetInt(kDayHourMinuteSecond), "90120"},
        {"days only, unchanged", {"UnitDay"}, HValue().SetInt(86400), HValue().SetInt(kDayHourMinuteSecond), "90061"},
        {"days and seconds show everything", {"UnitDay", "UnitSecond"}, HValue().SetInt(90060),
         HValue().SetInt(kDayHourMinuteSecond), "90060"},
        {"emptied", {"UnitHour", "UnitMinute"}, HValue(), HValue().SetInt(kDayHourMinuteSecond), "(empty)"},
        {"nothing stored", {"UnitHour"}, HValue().SetInt(3600), HValue(), "3600"},
        {"a stored text", {"UnitHour"}, HValue().SetInt(0), HValue().SetString("1:30"), "0"},
        {"no unit shown: no input to change it", {}, HValue(), HValue().SetInt(45), "45"},
        {"under a minute shows as 0 minutes", {"UnitMinute"}, HValue().SetInt(0), HValue().SetInt(59), "59"},
        {"a negative stored span", {"UnitMinute"}, HValue().SetInt(-60), HValue().SetInt(-61), "-60"},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField("TimeSpan");
        for (const char* unit : c.units)
            field->SetProperty(unit, 1);
        EXPECT_EQ(Shown(KeepShownTimeSpan(field, c.read, c.stored)), c.expected) << c.what;
    }
}

} // namespace
