// The time stamp a stored entry keeps under a name, read the one way the
// notification lists compare and trim by time.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

// The stamp, or 0 when the entry holds no time stamp under the name.
inline int32_t StoredStamp(HObject* entry, const char* name)
{
    const HValue* value = entry->GetProperty(name);
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}
