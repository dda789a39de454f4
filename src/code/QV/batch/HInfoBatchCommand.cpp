// The info job: its log never reaches the console, so standard output holds
// the answer alone.
#include "QV/batch/HInfoBatchCommand.h"

#include <cstdio>
#include <cstring>
#include <picojson.h>

#include "QV/batch/BatchJobFiles.h"
#include "QV/batch/MaintenanceFile.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

HInfoBatchCommand::HInfoBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_useMaintenance = false;
    m_log.SetEcho(0);
}

int HInfoBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        if (std::strcmp(HCGIArgs::ItemAt(position)->GetName().GetText(), "-view") != 0)
            continue;
        if (!position->pNext) {
            LogError(0, "Invalid parameter: -view ()");
            return -1;
        }
        position = position->pNext;
        m_viewName = HCGIArgs::ItemAt(position)->GetName();
    }
    return 1;
}

bool HInfoBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HBasicString<> folder;
    GetMaintenanceDataFolder(folder);
    if (IsMaintenanceInForce(folder.GetText()))
        HTHROW(HServerException, 10105);
    if (StrICmp(m_viewName.GetText(), "schema_version") != 0) {
        LogError(0, "\"%s\" is not found", m_viewName.GetText());
        return false;
    }
    std::string version = "1";
    if (HObject* config = HSystem::GetInstance().GetObject("Config")) {
        const HValue* scheme = config->GetProperty("SchemeVer");
        if (scheme && !scheme->IsEmpty())
            version = scheme->GetString();
    }
    picojson::object answer;
    answer["schema_version"] = picojson::value(version);
    const std::string text = picojson::value(answer).serialize();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
}
