// A request as the operation log sees it, set up field by field by a test:
// a login user or none, and a client address.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/process/HRequestServices.h"

class FakeRequest : public HRequestServices {
public:
    HDateTime GetRequestDateTime() const override { return HDateTime::None(); }
    bool GetLoginUser(uint32_t& id, HBasicString<>& name) const override
    {
        if (!loggedIn)
            return false;
        id = userId;
        name = userName.c_str();
        return true;
    }
    bool GetRemoteAddress(HBasicString<>& address) const override
    {
        address = remoteAddress.c_str();
        return !remoteAddress.empty();
    }

    bool loggedIn = false;
    uint32_t userId = 0;
    std::string userName;
    std::string remoteAddress;
};
