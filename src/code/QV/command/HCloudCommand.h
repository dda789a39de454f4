// HCloudCommand: the command object "Cloud" of the hosted edition. This
// installation has no hosted service, so its questions answer null; what
// remains is the login account name made fit for a URL path.
#pragma once

#include "QV/command/HCommandBase.h"

class HCloudCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetService(HArgs& args);
    const HValue* IsEnabledPublicUrl(HArgs& args);
    // ASCII letters and digits kept, every other byte "%XX" (a blank "%20").
    const HValue* EncodeLoginAccountForSlash(HArgs& args);
    const HValue* IsInsecureAccess(HArgs& args);
};
