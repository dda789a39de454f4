// The built-in weather tables: the size of each, the look-ups the forecast
// pages make, the shape every area code has, and that an unknown area or
// weather code is the system's own error rather than an escape from it.
#include "QVObject/portal/WeatherTables.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "ThrownCode.h"

namespace {

size_t ValueCount(const WeatherMultiMap& map)
{
    size_t count = 0;
    for (const auto& [key, values] : map)
        count += values.size();
    return count;
}

TEST(WeatherTablesTest, EveryTableHasItsEntries)
{
    EXPECT_EQ(RegionNames().size(), 10u);
    EXPECT_EQ(RegionPrefectures().size(), 10u);
    EXPECT_EQ(ValueCount(RegionPrefectures()), 50u);
    EXPECT_EQ(PrefectureAreaCodes().size(), 50u);
    EXPECT_EQ(ValueCount(PrefectureAreaCodes()), 143u);
    EXPECT_EQ(AreaNames().size(), 143u);
    EXPECT_EQ(WeatherCodeMap().size(), 121u);
    EXPECT_EQ(OldAreaCodeMap().size(), 57u);
    EXPECT_EQ(RegionNames().front(), "北海道");
    EXPECT_EQ(RegionNames()[2], "関東・信越");
    EXPECT_EQ(RegionNames().back(), "沖縄");
}

TEST(WeatherTablesTest, LookupsInTableOrder)
{
    EXPECT_EQ(ValuesOf(PrefectureAreaCodes(), "道北"), (std::vector<std::string>{"wn01214", "wn01204", "wn01212"}));
    EXPECT_EQ(ValuesOf(PrefectureAreaCodes(), "大阪府"), std::vector<std::string>{"wn27128"});
    EXPECT_EQ(ValuesOf(RegionPrefectures(), "沖縄"), std::vector<std::string>{"沖縄県"});
    EXPECT_EQ(ValuesOf(RegionPrefectures(), "北海道"),
              (std::vector<std::string>{"道北", "道東", "道央", "道南"}));
    EXPECT_TRUE(ValuesOf(RegionPrefectures(), "沖縄県").empty());
    EXPECT_EQ(AreaNameOf("wn19430"), "富士河口湖");
    EXPECT_EQ(AreaNameOf("wn47382"), "与那国");
    EXPECT_EQ(WeatherCodeOf("101").text, "晴れ時々くもり");
    EXPECT_EQ(WeatherCodeOf("101").icon, "w_102.png");
    EXPECT_EQ(WeatherCodeOf("450").text, "雪で雷を伴う");
    EXPECT_EQ(OldAreaCodeMap().at("wn001703"), "wn13401");
    EXPECT_EQ(OldAreaCodeMap().count("wn01214"), 0u);
    // The walk of all areas is in code order.
    EXPECT_EQ(AreaNames().begin()->first, "wn01101");
    EXPECT_EQ(AreaNames().rbegin()->first, "wn47382");
}

TEST(WeatherTablesTest, UnknownCodesAreTheSystemsOwnError)
{
    for (const char* code : {"wn99999", "", "WN19430", "wn1943"})
        EXPECT_EQ(ThrownCode<HServerException>([&] { AreaNameOf(code); }), 501) << code;
    for (const char* code : {"109", "", "1010", "w_100"})
        EXPECT_EQ(ThrownCode<HServerException>([&] { WeatherCodeOf(code); }), 501) << code;
}

// Every area lies in exactly one prefecture, its code has the service's
// form and one prefecture number per prefecture; every old code has the
// older form and names an area of the table; every icon is a weather icon.
TEST(WeatherTablesTest, TheTablesAgreeWithEachOther)
{
    const std::regex area("wn[0-9]{2}[0-9]{3}");
    std::set<std::string> seen;
    for (const std::string& region : RegionNames()) {
        for (const std::string& prefecture : ValuesOf(RegionPrefectures(), region)) {
            const std::vector<std::string>& codes = ValuesOf(PrefectureAreaCodes(), prefecture);
            ASSERT_FALSE(codes.empty()) << prefecture;
            for (const std::string& code : codes) {
                EXPECT_TRUE(std::regex_match(code, area)) << code;
                EXPECT_EQ(code.substr(0, 4), codes.front().substr(0, 4)) << prefecture << " " << code;
                EXPECT_TRUE(seen.insert(code).second) << code;
                EXPECT_FALSE(AreaNameOf(code).empty()) << code;
            }
        }
    }
    EXPECT_EQ(seen.size(), AreaNames().size());
    for (const auto& [old, current] : OldAreaCodeMap()) {
        EXPECT_TRUE(std::regex_match(old, std::regex("wn[0-9]{6}"))) << old;
        EXPECT_EQ(AreaNames().count(current), 1u) << old;
    }
    for (const auto& [code, weather] : WeatherCodeMap()) {
        EXPECT_TRUE(std::regex_match(code, std::regex("[1-4][0-9]{2}"))) << code;
        EXPECT_TRUE(std::regex_match(weather.icon, std::regex("w_[1-4]0[0-4]\\.png"))) << code;
        EXPECT_FALSE(weather.text.empty()) << code;
    }
}

} // namespace
