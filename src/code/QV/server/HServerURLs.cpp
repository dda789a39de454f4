// The client address and the base URL of the program's folder. Host,
// Referer and the SERVER_NAME a web server takes from Host are what the
// client says, so none of them names the base: it is the configured BaseURL,
// or without one the script's folder alone, so that links and redirects
// stay on the server the browser asked.
#include "QV/server/CgiEnvironment.h"
#include "QV/server/HServer.h"
#include "TXTools/files/Environment.h"

bool HServer::GetRemoteAddress(HBasicString<>& out) const
{
    GetEnv("REMOTE_ADDR", out);
    return !out.IsEmpty();
}

bool HServer::GetBaseURL(HBasicString<>& out) const
{
    if (!m_settings.baseURL.IsEmpty()) {
        out = m_settings.baseURL;
        return true;
    }
    return ReadScriptDirectory(out);
}

const HBasicString<>& HServer::GetNetServiceApiBaseURL() const
{
    static const HBasicString<> kBuiltIn = "https://api.tarvex.example/v1/";
    return m_settings.netServiceApiBaseURL.IsEmpty() ? kBuiltIn : m_settings.netServiceApiBaseURL;
}
