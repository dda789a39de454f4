// The hosted edition's module switches from its resource server (see
// HSystemLogic.h): the domain's number picks one of two documents, and
// only JSON booleans of "AppAvail" switch a module.
#include <cstdlib>

#include "QV/server/HServer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QVObject/admin/AppInitDocument.h"
#include "QVObject/common/HQVModules.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "script/HHttpResponse.h"

namespace {

constexpr int kUnreadable = 101;
constexpr int kStatusOK = 200;

long DocumentNumber()
{
    HBasicString<> domain;
    const char* text = GetEnv("HTTP_X_NORVEX_DOMAIN", domain);
    if (!text || !*text)
        return 0;
    return std::atol(text + 1) % 2;
}

} // namespace

void HSystemLogic::ApplyAppInit()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server || !GetGeneralServer()->IsCloudMode() || server->GetResourceBaseURL().IsEmpty())
        return;
    HBasicString<> url;
    url.Format("%s/appinit/appinit%ld.json", server->GetResourceBaseURL().GetText(), DocumentNumber());
    HSystem& system = HSystem::GetInstance();
    HHttpResponse& response = system.HttpGetNoCache(url.GetText());
    if (response.GetStatusCode() != kStatusOK) {
        system.SetHttpError(response);
        HTHROW(HServerException, kUnreadable);
    }
    const ByteBuffer& body = response.GetBody();
    AppInitSwitches switches;
    const char* text = body.data ? reinterpret_cast<const char*>(body.data) : "";
    if (!ReadAppInitSwitches(text, static_cast<int>(body.length), switches))
        HTHROW(HServerException, kUnreadable);
    auto* modules = dynamic_cast<HQVModules*>(system.GetObject("Modules"));
    if (!modules)
        HTHROW(HServerException, kUnreadable);
    for (const auto& [name, on] : switches) {
        if (auto* module = dynamic_cast<HQVModule*>(modules->GetObject(name.c_str())))
            module->SetAvailable(on);
    }
}
