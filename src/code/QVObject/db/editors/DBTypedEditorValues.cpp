// Value helpers of the typed value editors (see DBTypedEditorValues.h).
#include "QVObject/db/editors/DBTypedEditorValues.h"

#include <cstdlib>
#include <cstring>

#include "QVObject/db/records/DBRecordHiddenValues.h"

// Reads editor values as text, integers, ids or switches, and clears or stores hidden values, with
// empty input giving a neutral result instead of an error. The number readers and the switch test
// take an integer value directly and otherwise go through ValueText, so a number given as text
// reads like a stored one.
std::string ValueText(const HValue& value)
{
    const char* text = value.IsEmpty() ? nullptr : value.GetString();
    return text ? text : "";
}

HValue TextValue(const std::string& text)
{
    return text.empty() ? HValue() : HValue().SetString(text.c_str(), static_cast<int>(text.size()));
}

int32_t IntegerOf(const HValue& value)
{
    if (value.GetTag() == HValue::kInteger)
        return value.GetInt();
    const std::string text = ValueText(value);
    if (!IsIntegerText(text.c_str(), static_cast<int>(text.size())))
        return 0;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

uint32_t ValueID(const HValue& value)
{
    if (value.GetTag() == HValue::kInteger)
        return value.GetInt() > 0 ? static_cast<uint32_t>(value.GetInt()) : 0;
    const std::string text = ValueText(value);
    if (!IsIntegerText(text.c_str(), static_cast<int>(text.size())))
        return 0;
    const long id = std::strtol(text.c_str(), nullptr, 10);
    // The sign is tested before the cast: "-5" gives 0 here, where a bare cast to uint32_t would
    // give 4294967291.
    return id > 0 ? static_cast<uint32_t>(id) : 0;
}

bool IsSwitchOn(const HValue* value)
{
    if (value->IsEmpty())
        return false;
    if (value->GetTag() == HValue::kInteger)
        return value->GetInt() != 0;
    const std::string text = ValueText(*value);
    // The text is compared, not parsed, so "00" counts as on.
    return !text.empty() && text != "0";
}

void StoreHiddenValue(HObject* record, uint32_t fieldID, const HValue& value)
{
    if (value.IsEmpty())
        RemoveHiddenValue(record, fieldID);
    else
        SetHiddenValue(record, fieldID, value);
}
