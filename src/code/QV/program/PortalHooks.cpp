// The portal's hooks into the shell (see PortalHooks.h).
#include "QV/program/PortalHooks.h"

#include "QV/server/HServer.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QVObject/portal/BizServices.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr int kNoSystemObject = 501;

HQVDataSystemLayer& DataSystem()
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kNoSystemObject);
    return *system;
}

const HServer& Server()
{
    return dynamic_cast<const HServer&>(*GetServer());
}

std::string Text(const HBasicString<>& text)
{
    return text.GetText() ? text.GetText() : "";
}

} // namespace

void InstallPortalHooks()
{
    HBizServices& services = GetBizServices();
    services.httpService = [] { return &HSystem::GetInstance().GetHttpService(); };
    services.getNoCache = [](const char* url) -> HHttpResponse& { return HSystem::GetInstance().HttpGetNoCache(url); };
    services.recordHttpError = [](const HHttpResponse& response) { HSystem::GetInstance().SetHttpError(response); };
    services.serviceBaseURL = [] { return Text(Server().GetNetServiceApiBaseURL()); };
    services.designBaseURL = [] { return Text(Server().GetSettings().designThemeBaseURL); };
    services.dataFolder = [] {
        const char* folder = HSystem::GetInstance().GetDataDirectory();
        return std::string(folder ? folder : "");
    };
    services.closeStoresForFetch = [] { DataSystem().CloseStoresWithoutWriting(); };
    services.writeBizStoreNow = [](const std::function<bool(HObject*)>& work) {
        return DataSystem().WriteStoreNow("Biz", work);
    };
}
