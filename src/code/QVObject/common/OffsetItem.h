// The script method "GetOffsetItem"(offset, name) of the page views over
// the mail and personal-folder indexes: the object id of the entry offset
// places after the first, and, with a name, that entry's key put into the
// request parameter of that name, so a page can go on from there.
#pragma once

#include <cstdint>

#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"

// The request parameter name (made at its sorted place when missing) = value.
inline void SetRequestParameter(const char* name, const HValue& value)
{
    HProperties& parameters = GetScriptHost().GetRequestParameters();
    HProperty* slot = parameters.Find(name);
    (slot ? slot : parameters.Add(name))->GetValue() = value;
}

// The empty value without an offset, for a negative one or a view without
// its map; else answer = the id reached (0 when the entries run out first).
template <class T>
const HValue* GetOffsetItem(HBTreeCollection<T>& view, HArgs& args, HValue& answer)
{
    const int32_t offset = args.GetCount() > 0 ? args.GetAt(0)->GetInt() : -1;
    HBTreeMap<T>* map = view.GetMap();
    if (offset < 0 || !map)
        return &HValue::GetNullValue();
    T* reached = nullptr;
    if (map->Seek(HValue::GetNullValue(), 0)) {
        auto* cursor = map->GetRoot();
        for (int32_t step = 0; cursor && cursor->Step(map->IsReverse()); ++step) {
            if (step == offset) {
                reached = cursor->CurrentItem();
                break;
            }
            cursor->Next(nullptr);
        }
    }
    if (args.GetCount() > 1) {
        HValue key;
        if (reached)
            reached->GetKeyValue(key);
        SetRequestParameter(args.GetAt(1)->GetString(), key);
    }
    return &answer.SetInt(reached ? static_cast<int32_t>(reached->GetID()) : 0);
}
