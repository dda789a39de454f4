// The row of the CSV reader and its column map (see HDraftCSVRow.h).
#include "QVObject/common/HDraftCSVRow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"

namespace {

constexpr int kTargetTwice = 14010;

// The parameter's integer when its text is one.
bool ParameterInt(const HValue& value, int32_t& number)
{
    if (value.GetTag() == HValue::kInteger) {
        number = value.GetInt();
        return true;
    }
    const char* text = value.GetString();
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno || *end || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    number = static_cast<int32_t>(parsed);
    return true;
}

} // namespace

HCsvColumnMap HCsvColumnMap::FromParameters(const HProperties& parameters)
{
    HCsvColumnMap map;
    std::vector<int32_t> multiple;
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        int32_t target = 0;
        if (StrICmp(item->GetName().GetText(), "CanMultiple") == 0 && ParameterInt(item->GetValue(), target))
            multiple.push_back(target);
    }
    if (!multiple.empty())
        map.multipleTarget = multiple.front();
    for (int index = 0;; ++index) {
        HBasicString<> name;
        name.Format("%s%d", "CSVA", index);
        const HProperty* item = parameters.Find(name.GetText());
        if (!item)
            break;
        int32_t target = -1;
        if (!ParameterInt(item->GetValue(), target))
            target = -1;
        if (target != -1 && std::find(map.targets.begin(), map.targets.end(), target) != map.targets.end() &&
            std::find(multiple.begin(), multiple.end(), target) == multiple.end())
            HTHROW(HQVException, kTargetTwice);
        map.targets.push_back(target);
    }
    int32_t cells = 0;
    const HProperty* maxCell = parameters.Find("MaxCell");
    map.cellCount = maxCell && ParameterInt(maxCell->GetValue(), cells) ? std::max(cells, 0)
                                                                         : static_cast<int32_t>(map.targets.size());
    return map;
}

void* HDraftCSVRow::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

const HValue* HDraftCSVRow::GetProperty(const char* name)
{
    if (StrICmp(name, "Extra") == 0)
        return &m_result.SetString(GetExtraText().c_str());
    return &HValue::GetNullValue();
}

int HDraftCSVRow::Add(const HValue& value)
{
    const char* text = value.GetString();
    AddField(text ? text : "");
    return 1;
}

void HDraftCSVRow::RemoveAll()
{
    m_cells.clear();
    m_extra.clear();
    m_nextColumn = 0;
    m_taken = 0;
}

const HValue* HDraftCSVRow::GetAt(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return &HValue::GetNullValue();
    return &m_result.SetString(m_cells[static_cast<size_t>(index)].c_str());
}

HVectorIterator* HDraftCSVRow::GetIterator()
{
    m_position = 0;
    return this;
}

int HDraftCSVRow::HasNext()
{
    if (m_position >= GetCount())
        return 0;
    // A mapped row shows no more cells than it had fields in use.
    return !m_map || m_map->cellCount == 0 || m_position < m_taken;
}

const HValue* HDraftCSVRow::GetNext()
{
    if (m_position < 0 || m_position >= GetCount())
        HTHROW(HInvalidArgumentException);
    return &m_result.SetString(m_cells[static_cast<size_t>(m_position++)].c_str());
}

void HDraftCSVRow::SetColumnMap(const HCsvColumnMap* map)
{
    m_map = map;
    m_keptCount = -1;
    RemoveAll();
}

void HDraftCSVRow::StartRow()
{
    const bool mapped = m_map && m_map->cellCount > 0;
    if (mapped && m_keptCount < 0 && !m_cells.empty())
        m_keptCount = static_cast<int32_t>(m_cells.size());
    RemoveAll();
    if (mapped)
        m_cells.assign(static_cast<size_t>(m_keptCount < 0 ? m_map->cellCount : m_keptCount), std::string());
}

void HDraftCSVRow::AddField(std::string field)
{
    const int32_t column = m_nextColumn++;
    if (!m_map || m_map->cellCount == 0) {
        ++m_taken;
        m_cells.push_back(std::move(field));
        return;
    }
    const auto mapped = static_cast<int32_t>(m_map->targets.size());
    if (column >= std::max(m_map->cellCount, mapped)) {
        m_extra.push_back(std::move(field));
        return;
    }
    const int32_t target = column < mapped ? m_map->targets[static_cast<size_t>(column)] : -1;
    if (target == -1)
        return;
    ++m_taken;
    if (target == m_map->multipleTarget)
        m_cells.push_back(std::move(field));
    else if (target >= 0 && target < m_map->cellCount && static_cast<size_t>(target) < m_cells.size())
        m_cells[static_cast<size_t>(target)] = std::move(field);
}

std::string HDraftCSVRow::GetExtraText() const
{
    std::string text;
    for (size_t i = 0; i < m_extra.size(); ++i)
        text += (i ? "," : "") + m_extra[i];
    return text;
}
