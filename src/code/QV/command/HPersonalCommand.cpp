// The command object of the module "Personal" (see HPersonalCommand.h).
#include "QV/command/HPersonalCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"

const HValue* HPersonalCommand::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "ChangePassword") == 0) {
        const HBasicString<> page = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
        if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
            system->ChangePassword(page.GetText());
    }
    return &HValue::GetNullValue();
}
