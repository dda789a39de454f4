// HQVRequestServices: what the foundation asks of the request (the request
// time, the login user and the client address), answered from what the
// server and its system object already hold, so that a log record or an
// archive never opens a store.
#pragma once

#include "TXTools/process/HRequestServices.h"

class HServer;
class HGeneralSystemLayer;

class HQVRequestServices : public HRequestServices {
public:
    // Registers itself for the foundation while it lives.
    HQVRequestServices(const HServer& server, const HGeneralSystemLayer& system);
    ~HQVRequestServices() override;
    HQVRequestServices(const HQVRequestServices&) = delete;
    HQVRequestServices& operator=(const HQVRequestServices&) = delete;

    HDateTime GetRequestDateTime() const override;
    bool GetLoginUser(uint32_t& id, HBasicString<>& name) const override;
    bool GetRemoteAddress(HBasicString<>& address) const override;

private:
    const HServer& m_server;
    const HGeneralSystemLayer& m_system;
};
