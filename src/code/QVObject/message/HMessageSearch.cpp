// The message search object (see HMessageSearch.h).
#include "QVObject/message/HMessageSearch.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"

HObject* HMessageSearch::GetObject(const char* name)
{
    return name && StrICmp(name, "SearchItems") == 0 ? &GetSearchItems() : nullptr;
}

int HMessageSearch::SetProperty(const char* name, const HValue& value)
{
    if (!name || StrICmp(name, "SearchText") != 0)
        return 0;
    GetSearchText() = value.GetString();
    ParseSearchText();
    return 1;
}

const HValue* HMessageSearch::Call(const char* method, HArgs& args)
{
    if (!method || StrICmp(method, "HitTest") != 0 || args.GetCount() < 1)
        return &HValue::GetNullValue();
    const HValue* argument = args.GetAt(0);
    HObject* object = argument->GetTag() == HValue::kObject ? argument->GetObject() : nullptr;
    return object && HitTest(object) ? &GetTrueValue() : &HValue::GetNullValue();
}

HMessageSearch& GetMessageSearch()
{
    static HMessageSearch search;
    return search;
}
