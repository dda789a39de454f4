// Reading the maintenance file. Lines end in LF or CR LF; the keys of the
// window line may stand anywhere on it and each takes the two bytes after it
// as decimal digits. Anything that is not two digits gives a value out of
// range, so a damaged file lets requests through instead of refusing all.
#include "QV/server/HMaintenanceWindow.h"

#include <cstring>
#include <string_view>

#include "TXTools/files/FileOperations.h"
#include "TXTools/strings/TextLines.h"

namespace {

// The two-digit value after key on the line: 0 without the key, -1 when
// fewer than two characters follow it or they are not digits.
int32_t ReadField(std::string_view line, const char* key)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return 0;
    const size_t start = at + std::strlen(key);
    if (line.size() < start + 2)
        return -1;
    const char c1 = line[start];
    const char c2 = line[start + 1];
    if (c1 < '0' || c1 > '9' || c2 < '0' || c2 > '9')
        return -1;
    return (c1 - '0') * 10 + (c2 - '0');
}

bool InRange(int32_t value, int32_t maximum)
{
    return value >= 0 && value <= maximum;
}

}  // namespace

bool HMaintenanceWindow::Parse(const char* bytes, size_t size)
{
    *this = HMaintenanceWindow();
    const std::string_view text(bytes ? bytes : "", bytes ? size : 0);
    size_t position = 0;
    std::string_view line;
    if (!NextTextLine(text, position, line))
        return false;
    if (NextTextLine(text, position, line)) {
        m_startHour = ReadField(line, "sh=");
        m_startMinute = ReadField(line, "sm=");
        m_endHour = ReadField(line, "eh=");
        m_endMinute = ReadField(line, "em=");
    }
    if (NextTextLine(text, position, line)) {
        m_text.Assign(line.data(), static_cast<int>(line.size()));
        m_text.RepairUTF8();
    }
    return InRange(m_startHour, 23) && InRange(m_endHour, 23) && InRange(m_startMinute, 59) &&
           InRange(m_endMinute, 59);
}

bool HMaintenanceWindow::Contains(int hour, int minute) const
{
    const int now = hour * 60 + minute;
    const int start = m_startHour * 60 + m_startMinute;
    const int end = m_endHour * 60 + m_endMinute;
    if (start < end)
        return start <= now && now <= end;
    return now >= start || now <= end;
}

void HMaintenanceWindow::Publish(Parameters& parameters) const
{
    parameters.SetInteger("SetHour", m_startHour);
    parameters.SetInteger("SetMinute", m_startMinute);
    parameters.SetInteger("EndHour", m_endHour);
    parameters.SetInteger("EndMinute", m_endMinute);
    if (!m_text.IsEmpty())
        parameters.SetText("Text", m_text.GetText());
}

bool HMaintenanceWindow::IsMaintenance(const char* dataDirectory, int hour, int minute, Parameters& parameters)
{
    HBasicString<> path;
    path.Format("%s/maint", dataDirectory ? dataDirectory : "");
    std::string bytes;
    HMaintenanceWindow window;
    if (!ReadFileBytes(path.GetText(), bytes) || !window.Parse(bytes.data(), bytes.size()) ||
        !window.Contains(hour, minute))
        return false;
    window.Publish(parameters);
    return true;
}
