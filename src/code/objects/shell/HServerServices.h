// The process's server object as the object model sees it. The server class
// lives in the program shell above this layer; it derives from this interface
// and registers itself, so that code below the shell can reach it without
// including the shell's headers. Operations are added here as the layers
// below the shell come to need them.
#pragma once

class HServerServices {
public:
    virtual ~HServerServices() = default;
    // The hosted edition runs in cloud mode (qv.ini [Server] "Cloud"),
    // where users' own connection and contact settings are kept by the
    // host; off otherwise. Declared here only, so that every view of the
    // server gives the same answer.
    virtual bool IsCloudMode() const { return false; }
};

// The process's one server object; HServerException 501 when none exists.
HServerServices* GetServer();
// Called by the server object when it is made (and with null when it goes).
void SetServer(HServerServices* server);
