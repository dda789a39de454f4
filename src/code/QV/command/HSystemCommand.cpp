// The command object of the module "System" (see HSystemCommand.h).
#include "QV/command/HSystemCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"

const HValue* HSystemCommand::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "ChangeAdminPassword") == 0) {
        const HBasicString<> page = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
        if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
            system->ChangeAdminPassword(page.GetText());
    }
    return &HValue::GetNullValue();
}
