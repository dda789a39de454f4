// The one registration of the system object's foundation services; a plain
// pointer, so nothing runs at static initialisation.
#include "TXTools/process/HException.h"
#include "TXTools/process/HRequestServices.h"

namespace {

constexpr int kNoSystemObject = 501;

HRequestServices* g_services = nullptr;

}  // namespace

HRequestServices& GetRequestServices()
{
    if (!g_services)
        HTHROW(HServerException, kNoSystemObject);
    return *g_services;
}

void SetRequestServices(HRequestServices* services)
{
    g_services = services;
}
