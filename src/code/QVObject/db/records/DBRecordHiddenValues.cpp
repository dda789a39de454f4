// Hidden values of records (see DBRecordHiddenValues.h).
#include "QVObject/db/records/DBRecordHiddenValues.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Reading and removing only look up the child record and manage without it, giving the null value
// or doing nothing, while writing gets it through GetChildObject.
constexpr const char* kHiddenName = "Hidden1";

HRecord* FindHidden(HObject* record)
{
    return InterfaceOf<HRecord>(record->GetObject(kHiddenName));
}

} // namespace

const HValue& GetHiddenValue(HObject* record, uint32_t fieldID)
{
    // The result refers to the stored entry itself, not to a copy, so take a copy before changing
    // or removing this hidden value.
    HRecord* hidden = FindHidden(record);
    const HValue* value = hidden ? hidden->GetValue(fieldID) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

void SetHiddenValue(HObject* record, uint32_t fieldID, const HValue& value)
{
    auto* hidden = InterfaceOf<HRecord>(GetChildObject(record, kHiddenName, IFACE_RECORD, HRecord::kClassName));
    hidden->SetValue(fieldID, value);
}

void RemoveHiddenValue(HObject* record, uint32_t fieldID)
{
    if (HRecord* hidden = FindHidden(record))
        hidden->RemoveValue(fieldID);
}
