// HTXApiCommand: the command object "TXApi", for the pages through which
// the maker's companion products, the smartphone client and API callers
// work with this system: the signed access token of the cookie "TX_API"
// (issued from a companion product's hand-over token, checked and renewed
// on later requests), logins, a check of the caller's own session, and
// small helpers (server URL, script path, dates, user id lists, a user
// search by name).
//
// The tokens are those of TXApiToken.h, signed under the installation's
// API key; the cookie is HttpOnly (and Secure behind HTTPS). Logins go
// through the system's own login, with its form and throttling checks; no
// missing password ever counts as the administrator's, and a session is
// handed to a smartphone client only for the user who is logged in.
#pragma once

#include "QV/command/HCommandBase.h"

class HTXApiCommand : public HCommandBase {
public:
    HTXApiCommand();
    ~HTXApiCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Access(HArgs& args);
    const HValue* ProductAuth(HArgs& args);
    const HValue* AdminLogin(HArgs& args);
    const HValue* UserLogin(HArgs& args);
    const HValue* CheckSession(HArgs& args);
    const HValue* HideCopyright(HArgs& args);
    const HValue* GetDate(HArgs& args);
    const HValue* GetStartTs(HArgs& args);
    const HValue* IsAdminPassword(HArgs& args);
    const HValue* GetSessionParam(HArgs& args);
    const HValue* GetScriptPath(HArgs& args);
    const HValue* GetScriptSuffix(HArgs& args);
    const HValue* GetDocRoot(HArgs& args);
    const HValue* EncodeXML(HArgs& args);
    const HValue* GetUIDs(HArgs& args);
    const HValue* SearchUsersByCondition(HArgs& args);
};
