// Every value of one request parameter name (see CommandRequestLists.h).
#include "QV/command/CommandRequestLists.h"

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"

HIdList RequestIdList(const char* name)
{
    HDWordArray ids;
    GetArgumentIDs(name, GetRequestArgs(), ids);
    HIdList list;
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        list.push_back(ids.GetAt(i));
    return list;
}

std::vector<HValue> RequestValueList(const char* name)
{
    std::vector<HValue> values;
    const HCGIArgs& list = GetRequestArgs();
    for (HCGIArgs::Position position = list.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), name) == 0)
            values.push_back(item->GetValue());
    }
    return values;
}
