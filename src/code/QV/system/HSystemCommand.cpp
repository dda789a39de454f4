// The command object of the module "System" (see HSystemCommand.h).
#include "QV/system/HSystemCommand.h"

#include "QV/system/HQVSystem.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HArgs.h"

const HValue* HSystemCommand::Call(const char* method, HArgs& args)
{
    // Method names match with ASCII case ignored; ChangeAdminPassword hands its first argument, or
    // an empty text, to HQVSystem, and each call returns the null value, known method or not.
    if (StrICmp(method, "ChangeAdminPassword") == 0) {
        const HBasicString<> page = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
        if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
            system->ChangeAdminPassword(page.GetText());
    }
    return &HValue::GetNullValue();
}
