// Reading request arguments (see RequestArguments.h).
#include "QVObject/common/RequestArguments.h"

#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"

const HValue& ArgumentValue(const HProperties& args, const char* name)
{
    const HProperty* found = args.Find(name);
    return found ? found->GetValue() : HValue::GetNullValue();
}

std::vector<uint32_t> ArgumentIDs(const HProperties& args, const char* name)
{
    std::vector<uint32_t> ids;
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), name) == 0)
            ids.push_back(item->GetValue().GetDWord());
    }
    return ids;
}

void CopyArgument(HObject* target, const HProperties& args, const char* name)
{
    const HValue& value = ArgumentValue(args, name);
    const char* text = value.GetString();
    if (value.IsEmpty() || !text || !*text)
        target->RemoveProperty(name);
    else
        target->SetProperty(name, value);
}
