// Tests of HTimeSpanFormat: the settings come from the named properties of
// the object it is given; a missing property reads as the null value.
#include "TXTools/values/HTimeSpanFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

class HFakeSettings {
public:
    const HValue* GetProperty(const char* name)
    {
        const auto found = values.find(name);
        return found != values.end() ? &found->second : &HValue::GetNullValue();
    }
    std::map<std::string, HValue> values;
};

TEST(HTimeSpanFormatTest, ReadsTheFiveSettings)
{
    HFakeSettings settings;
    settings.values["UnitDay"].SetInt(1);
    settings.values["UnitHour"].SetString("8");
    settings.values["UnitSecond"].SetReal(2.0);
    settings.values["ViewFormat"].SetString("hm");
    const HTimeSpanFormat format(settings);
    EXPECT_EQ(format.unitDay, 1);
    EXPECT_EQ(format.unitHour, 8);
    EXPECT_EQ(format.unitMinute, 0);
    EXPECT_EQ(format.unitSecond, 2);
    EXPECT_STREQ(format.viewFormat.GetText(), "hm");
}

} // namespace
