// Random stored values and condition texts for the search models, and the
// Python model's verdicts (fixtures/detailed_search_model.py): the values
// mix texts, numbers with and without leading zeros, doubles, dates, time
// stamps and date-times around one day in Tokyo, and empty values.
#pragma once

#include <picojson.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "ValueMakers.h"

// Texts a search form sends per item, valid and not, with many equal days,
// minutes and numbers.
inline const char* const kConditionTexts[] = {
    "", "a", "abc", "ABC", "0", "00", "007", "7", "10", "-3", "1.5", "x1",
    "2024/3/10", "2024/3/9", "2024/3/11", "2024/2/30", "2024/13/1", "/3/10", "2024//10",
    "2024/3/10 9:30", "2024/3/10 09:30:59", "2024/3/10 24:00", "2024/3/11 0:00", "2024/3/10 9:60", "2024/3/10 ",
};

inline HValue LocalStamp(int year, int month, int day, int hour, int minute, int second)
{
    int32_t stamp = 0;
    MakeTimeT(stamp, year, month, day, hour, minute, second);
    return HValue().SetTimeStamp(stamp);
}

class RandomConditionValues {
public:
    explicit RandomConditionValues(uint32_t seed) : m_random(seed) {}

    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    const char* ConditionText() { return kConditionTexts[Pick(std::size(kConditionTexts))]; }
    int32_t Operator() { return 1 + static_cast<int32_t>(Pick(12)); }
    HValue Value()
    {
        switch (Pick(8)) {
        case 0:
            return HValue();
        case 1:
            return IntegerValue(static_cast<int32_t>(Pick(21)) - 10);
        case 2:
            return RealValue(static_cast<double>(Pick(40)) / 4);
        case 3:
            return HValue().SetDate(HDate{2024, 3, static_cast<uint8_t>(9 + Pick(3))});
        case 4:
            // 2024-03-10 09:29:00 to 09:31:59 and around midnight, Tokyo.
            return Pick(2) ? LocalStamp(2024, 3, 10, 9, 29 + static_cast<int>(Pick(3)), static_cast<int>(Pick(60)))
                           : LocalStamp(2024, 3, 10 + static_cast<int>(Pick(2)), 0, 0, static_cast<int>(Pick(2)));
        case 5:
            return ParsedValue("dt.2024.3.10.9.30.0");
        default:
            return TextValue(ConditionText());
        }
    }

private:
    std::mt19937 m_random;
};

// One line per search of the model's input ({"searches": [{"and", "conditions":
// [{"item", "text", "op"}], "objects": [{item: described value}]}]}): '1' when
// every condition is accepted, then one '0'/'1' per object.
inline std::vector<std::string> RunDetailedSearchModel(const picojson::array& searches)
{
    const std::string output = RunPythonReference(
        "detailed_search_model.py", picojson::value(picojson::object{{"searches", picojson::value(searches)}}).serialize());
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

inline picojson::value ModelCondition(const std::string& item, const std::string& text, int32_t op)
{
    return picojson::value(picojson::object{{"item", picojson::value(item)},
                                            {"text", picojson::value(text)},
                                            {"op", picojson::value(static_cast<double>(op))}});
}
