// The id lists of the services: ids read from the request's items, and the
// {"ID"} structs an answer lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QV/papi/HPApiParamsFinder.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "script/HXmlRpcValue.h"

inline void AppendIdStruct(HXmlRpcValue& result, uint32_t id)
{
    auto item = std::make_unique<HXmlRpcValue>();
    if (!item->AddIntMember("ID", static_cast<int32_t>(id)) || !result.AddArrayItem(item.get()))
        HTHROW(HBadAllocException);
    item.release();
}

// Each item of that name whose text is a number, in order; the others are
// passed over.
template <class Visit>
void ForEachIdItem(HPApiParamsFinder& finder, const char* item, Visit visit)
{
    int32_t count = 0;
    finder.CountItems(count, item);
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (finder.GetItemULong(item, i, id))
            visit(id);
    }
}

// The cabinet file ids an element (a draft, a memo) lists in "FileIDs", in
// order.
inline std::vector<uint32_t> ElementFileIds(HObject* element)
{
    std::vector<uint32_t> ids;
    auto* list = InterfaceOf<HVector>(element->GetObject("FileIDs"));
    for (int32_t k = 0; list && k < list->GetCount(); ++k) {
        if (const HValue* id = list->GetAt(k))
            ids.push_back(id->GetDWord());
    }
    return ids;
}
