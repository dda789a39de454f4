// A saved query for the tests of what may use one: at most one condition
// "field EQ text" in group 1, and an access setting that grants everything
// to the listed users and nothing to anybody else.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/search/DBQuery.h"

// No condition when fid is 0.
inline HDBQuery* NewQuerySharedWith(HObject* inner, std::initializer_list<HObject*> users, uint32_t fid = 0,
                                    const char* text = "")
{
    HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
    if (fid != 0) {
        query->GetOrCreateConditionList(1);
        HTarget* item = query->NewConditionItem(1);
        item->SetProperty("FID", static_cast<int>(fid));
        item->SetProperty("Text", text);
        item->SetProperty("Expr", "EQ");
    }
    HDBAccess* access = GetOrCreateAccessChild(query, "Access");
    access->SetAllBits(0);
    for (HObject* user : users)
        access->SetValue(user->GetID(), HValue().SetInt(static_cast<int32_t>(HDBBaseAccess::kAll)));
    return query;
}
