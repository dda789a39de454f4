// The command object of the module "Personal" (see HPersonalCommand.h).
#include "QV/command/HPersonalCommand.h"

#include "QV/server/HFileItem.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"

const HValue* HPersonalCommand::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "ChangePassword") == 0) {
        const HBasicString<> page = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
        if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
            system->ChangePassword(page.GetText());
    }
    if (StrICmp(method, "AttachFile") == 0) {
        HFileItem* upload = GetUploadedFile();
        const HBasicString<> application = CommandArgText(args, 1);
        return CommandInt(static_cast<int32_t>(
            HPersonalLogic::AddDraftFileFromUpload(*upload, CommandArgInt(args, 0) != 0, application.GetText(), 0)));
    }
    return &HValue::GetNullValue();
}
