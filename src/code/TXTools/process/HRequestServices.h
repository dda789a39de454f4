// What the foundation library uses of the program shell's system object.
// The system class lives far above this layer; it derives from this
// interface and registers itself when it is made, so that the foundation can
// reach the request without including the shell's headers. Operations are
// added here as the foundation comes to need them.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HRequestServices {
public:
    virtual ~HRequestServices() = default;

    // The moment the system object was made, as a local date and time; it
    // stays the same for the whole process.
    virtual HDateTime GetRequestDateTime() const = 0;
    // The logged-in user's object id and "Name"; false, both left as they
    // were, when the request has no logged-in user.
    virtual bool GetLoginUser(uint32_t& id, HBasicString<>& name) const = 0;
    // The client address as the server takes it (the forwarded-for header
    // when it is configured to, else the peer's address); false when empty.
    virtual bool GetRemoteAddress(HBasicString<>& address) const = 0;
};

// The registered system object; HServerException 501 when none is registered.
HRequestServices& GetRequestServices();
// Called by the system object when it is made (and with null when it goes).
void SetRequestServices(HRequestServices* services);
