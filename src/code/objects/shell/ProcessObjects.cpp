// The process-wide singletons of the program shell, registered by the
// shell's server and system objects and reached from every layer below it.
#include "TXTools/process/HException.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HStoreServices.h"
#include "objects/shell/HSystemServices.h"

namespace {

constexpr int kNoServerObject = 501;

HServerServices* g_server = nullptr;
HSystemServices* g_system = nullptr;
HStoreServices* g_storeServices = nullptr;

template <class T>
T* Existing(T* object)
{
    if (!object)
        HTHROW(HServerException, kNoServerObject);
    return object;
}

} // namespace

HServerServices* GetServer()
{
    return Existing(g_server);
}

void SetServer(HServerServices* server)
{
    g_server = server;
}

HSystemServices* GetSystem()
{
    return Existing(g_system);
}

void SetSystem(HSystemServices* system)
{
    g_system = system;
}

HStoreServices* GetStoreServices()
{
    return Existing(g_storeServices);
}

void SetStoreServices(HStoreServices* services)
{
    g_storeServices = services;
}
