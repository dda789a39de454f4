// The weather tables built into the program: the regions of Japan with
// their prefectures (Hokkaido in four sub-regions), the forecast areas of
// each with their codes ("wn" + two-digit prefecture + three-digit point)
// and names, the weather codes with their texts and icons, and the current
// code of each area code of the older numbering. Each map is made once per
// process on first use; texts are UTF-8 and compared byte for byte.
#pragma once

#include <map>
#include <string>
#include <vector>

struct WeatherCode {
    std::string text;
    std::string icon;
};

using WeatherMultiMap = std::map<std::string, std::vector<std::string>>;
using WeatherTextMap = std::map<std::string, std::string>;
using WeatherCodeTable = std::map<std::string, WeatherCode>;

// The ten region names in their fixed order.
const std::vector<std::string>& RegionNames();
// Region to its prefectures and sub-regions, in table order.
const WeatherMultiMap& RegionPrefectures();
// Prefecture or sub-region to its area codes, in table order.
const WeatherMultiMap& PrefectureAreaCodes();
// Area code to area name, in code order.
const WeatherTextMap& AreaNames();
// Weather code to its text and icon file name, in code order.
const WeatherCodeTable& WeatherCodeMap();
// Old area code to current area code.
const WeatherTextMap& OldAreaCodeMap();

// The values of the key; none for a key the map lacks.
const std::vector<std::string>& ValuesOf(const WeatherMultiMap& map, const std::string& key);
// The entry of a code; HServerException 501 for a code the table lacks,
// which a forecast document may name when the service adds codes.
const std::string& AreaNameOf(const std::string& areaCode);
const WeatherCode& WeatherCodeOf(const std::string& weatherCode);
