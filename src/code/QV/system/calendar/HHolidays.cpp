// The holiday file (see HHolidays.h). Lines end with a line feed; a carriage
// return before it is dropped on reading. The file is replaced in one step,
// so a reader never sees half of it.
#include "QV/system/calendar/HHolidays.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "platform/ReplacingFile.h"

namespace {

bool ReadLine(std::ifstream& file, std::string& line)
{
    if (!std::getline(file, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// ",m/d," for every day of the year that the map holds, then the line feed.
std::string YearLine(int year, HMap* holidays)
{
    std::string line = ",";
    HDate day;
    if (holidays && day.Set(year, 1, 1)) {
        HValue key;
        do {
            if (holidays->Contains(key.SetDate(day)))
                line += std::to_string(day.month) + "/" + std::to_string(day.day) + ",";
        } while (day.NextDay() && day.year == year);
    }
    return line + "\n";
}

} // namespace

void HHolidays::Forget()
{
    m_lines.clear();
    m_show = 0;
}

bool HHolidays::Load(const char* path, int currentYear)
{
    if (m_loaded)
        return IsLoaded();
    m_loaded = 1;
    Forget();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_loaded = 0;
        return false;
    }
    const auto stale = [&] {
        file.close();
        unlink(path);
        Forget();
        return false;
    };
    std::string line;
    if (!ReadLine(file, line) || std::atoi(line.c_str()) != currentYear)
        return stale();
    if (!ReadLine(file, line))
        return stale();
    const int32_t show = std::atoi(line.c_str());
    m_firstYear = FirstYear(currentYear);
    for (int year = m_firstYear; year <= LastYear(currentYear); ++year) {
        if (!ReadLine(file, line))
            return stale();
        m_lines.emplace_back(line.c_str());
    }
    m_show = show;
    return true;
}

bool HHolidays::Save(const char* path, int currentYear, bool show, HMap* holidays)
{
    // The next query reads the new file, in this request too.
    Forget();
    m_loaded = 0;
    std::string text = std::to_string(currentYear) + "\n" + (show ? "1" : "0") + "\n";
    for (int year = FirstYear(currentYear); year <= LastYear(currentYear); ++year)
        text += YearLine(year, holidays);
    ReplacingFile file;
    return file.Create(path) == 0 && file.Write(text.data(), text.size()) == 0 && file.Commit() == 0;
}

const HBasicString<>* HHolidays::GetLine(int year) const
{
    if (year < m_firstYear || year - m_firstYear >= static_cast<int>(m_lines.size()))
        return nullptr;
    return &m_lines[year - m_firstYear];
}

bool HHolidays::IsHoliday(const HDate& date) const
{
    const HBasicString<>* line = GetLine(date.year);
    if (!line)
        return false;
    char day[16];
    std::snprintf(day, sizeof day, ",%d/%d,", date.month, date.day);
    return line->Find(day) >= 0;
}
