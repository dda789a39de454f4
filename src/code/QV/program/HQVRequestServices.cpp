// The request as the foundation sees it (see HQVRequestServices.h).
#include "QV/program/HQVRequestServices.h"

#include "QV/server/HServer.h"
#include "QV/system/root/HGeneralSystemLayer.h"

// Registers itself as the request services while it exists and forwards each question to the
// server or system object.
HQVRequestServices::HQVRequestServices(const HServer& server, const HGeneralSystemLayer& system)
    : m_server(server), m_system(system)
{
    SetRequestServices(this);
}

HQVRequestServices::~HQVRequestServices()
{
    // Clears the registration so that no call reaches a destroyed object; it does so whichever
    // instance is registered then.
    SetRequestServices(nullptr);
}

HDateTime HQVRequestServices::GetRequestDateTime() const
{
    return m_system.GetRequestDateTime();
}

bool HQVRequestServices::GetLoginUser(uint32_t& id, HBasicString<>& name) const
{
    return m_system.GetKnownLoginUser(id, name);
}

bool HQVRequestServices::GetRemoteAddress(HBasicString<>& address) const
{
    return m_server.GetRemoteAddress(address);
}
