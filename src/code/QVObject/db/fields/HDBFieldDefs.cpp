// The definition tables (see HDBFieldDefs.h).
#include "QVObject/db/fields/HDBFieldDefs.h"

#include <iterator>

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr const char* kTypeNames[] = {
    "String", "Text",     "Number",    "URL",     "Boolean",    "Radio",      "Select",      "User",
    "Date",   "Time",     "DateTime",  "File",    "Image",      "Calc",       "Numbering",   "TimeSpan",
    "TimeCalc", "Relation", "AppAddress", "AppFile", "CountButton", "CurTimeCalc", "CheckBoxList",
};
static_assert(std::size(kTypeNames) == HDBFieldDefs::kTypeCount);

struct Operator {
    const char* name;
    const char* symbol;
};
constexpr Operator kOperators[] = {
    {"Plus", "\xEF\xBC\x8B"},  // FULLWIDTH PLUS SIGN
    {"Minus", "\xEF\xBC\x8D"}, // FULLWIDTH HYPHEN-MINUS
    {"Multi", "\xC3\x97"},     // MULTIPLICATION SIGN
    {"Div", "\xC3\xB7"},       // DIVISION SIGN
};
static_assert(std::size(kOperators) == HDBOperatorDefs::kOperatorCount);

constexpr const char* kTotalingNames[] = {"Total", "Ave", "Max", "Min", "Count"};
static_assert(std::size(kTotalingNames) == HDBTotalingDefs::kTotalingCount);

template <class Table, class NameOf>
int32_t FindName(const Table& table, const char* name, NameOf nameOf)
{
    for (int32_t id = 0; id < static_cast<int32_t>(std::size(table)); ++id) {
        if (StrICmp(nameOf(table[id]), name) == 0)
            return id;
    }
    return -1;
}

template <class Table>
auto EntryAt(const Table& table, int32_t id) -> decltype(&table[0])
{
    return static_cast<uint32_t>(id) < std::size(table) ? &table[id] : nullptr;
}

const char* Itself(const char* name) { return name; }

} // namespace

void* HDBNameTable::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

HVectorIterator* HDBNameTable::GetIterator()
{
    m_position = 0;
    return this;
}

int HDBNameTable::HasNext()
{
    return m_position >= 0 && m_position < GetCount();
}

const HValue* HDBNameTable::GetNext()
{
    const char* name = NameAt(m_position);
    if (!name)
        return &HValue::GetNullValue();
    ++m_position;
    m_current.SetString(name);
    return &m_current;
}

int32_t HDBFieldDefs::GetTypeFromName(const char* name)
{
    return FindName(kTypeNames, name, &Itself);
}

const char* HDBFieldDefs::GetTypeName(int32_t id)
{
    const char* const* entry = EntryAt(kTypeNames, id);
    return entry ? *entry : nullptr;
}

int32_t HDBOperatorDefs::GetOperatorFromName(const char* name)
{
    return FindName(kOperators, name, [](const Operator& entry) { return entry.name; });
}

const char* HDBOperatorDefs::GetSymbol(const char* name)
{
    const Operator* entry = EntryAt(kOperators, GetOperatorFromName(name));
    return entry ? entry->symbol : nullptr;
}

const char* HDBOperatorDefs::GetOperatorName(int32_t id)
{
    const Operator* entry = EntryAt(kOperators, id);
    return entry ? entry->name : nullptr;
}

int32_t HDBTotalingDefs::GetTotalingFromName(const char* name)
{
    return FindName(kTotalingNames, name, &Itself);
}

const char* HDBTotalingDefs::GetTotalingName(int32_t id)
{
    const char* const* entry = EntryAt(kTotalingNames, id);
    return entry ? *entry : nullptr;
}

HObject* FindDBDefinitionTable(const char* name)
{
    static HDBFieldDefs fieldDefs;
    static HDBOperatorDefs operatorDefs;
    static HDBTotalingDefs totalingDefs;
    if (StrICmp(name, "FieldDefs") == 0)
        return &fieldDefs;
    if (StrICmp(name, "OperatorDefs") == 0)
        return &operatorDefs;
    if (StrICmp(name, "TotalingDefs") == 0)
        return &totalingDefs;
    return nullptr;
}
