// The calculator settings' shared part (see DBCalcSettings.h).
#include "QVObject/db/calc/DBCalcSettings.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"

// Answers the settings' own validity to scripts and keeps the database's inner object once it has
// been found.
const HValue* HDBCalcSettings::GetProperty(const char* name)
{
    if (StrICmp(name, "IsValid") == 0)
        return IsValid() ? &GetTrueValue() : &HValue::GetNullValue();
    return HTarget::GetProperty(name);
}

HObject* HDBCalcSettings::GetInner()
{
    // Null also stands for "not looked up yet", so a lookup that finds nothing is repeated on the
    // next call.
    if (!m_inner)
        m_inner = GetDatabaseInnerOf(this);
    return m_inner;
}
