// The id lists of the services: ids read from the request's items, and the
// {"ID"} structs an answer lists.
#pragma once

#include <cstdint>
#include <memory>

#include "QV/papi/HPApiParamsFinder.h"
#include "TXTools/process/HException.h"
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
