// The page error entry (see HQVErrorItem.h).
#include "QV/system/root/HQVErrorItem.h"

#include "TXTools/strings/ZeroTerminatedText.h"

// The answer sits in m_result, which the next read of this entry overwrites, so copy it before
// reading a second property.
const HValue* HQVErrorItem::GetProperty(const char* name)
{
    if (StrICmp(name, "Line") == 0)
        return &m_result.SetInt(m_line);
    if (StrICmp(name, "Code") == 0)
        return &m_result.SetInt(m_code);
    if (StrICmp(name, "Label") == 0)
        return &m_result.SetString(m_label);
    return &HValue::GetNullValue();
}

// Answers 1 once a field has taken the value; 0 means that no name matched and the entry is
// unchanged.
int HQVErrorItem::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Line") == 0)
        m_line = value.GetInt();
    else if (StrICmp(name, "Code") == 0)
        m_code = value.GetInt();
    else if (StrICmp(name, "Label") == 0)
        m_label = value.GetString();
    else
        return 0;
    return 1;
}
