// The client address and the base URL of the program's folder, from the CGI
// environment. Host and Referer are request headers, so a client can send
// anything in them: a configured BaseURL always wins, a Host header must look
// like a host name, and a Referer counts only when it points at this server.
#include <cstring>

#include "QV/server/CgiEnvironment.h"
#include "QV/server/HServer.h"
#include "TXTools/Environment.h"
#include "TXTools/ZeroTerminatedText.h"

namespace {

// A host name or address with an optional port: nothing that could carry a
// path, user information or a line break into a URL.
bool IsPlainHost(const HBasicString<>& host)
{
    if (host.IsEmpty())
        return false;
    for (const char* p = host.GetText(); *p; ++p) {
        const char c = *p;
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

// The host (and port) part of an absolute http(s) URL, or empty.
HBasicString<> AuthorityOf(const HBasicString<>& url)
{
    const int scheme = url.Find("://");
    if (scheme < 0)
        return {};
    const int start = scheme + 3;
    int end = url.FindOneOf("/?#", start);
    if (end < 0)
        end = url.GetLength();
    return url.Mid(start, end - start);
}

} // namespace

bool HServer::GetRemoteAddress(HBasicString<>& out) const
{
    GetEnv("REMOTE_ADDR", out);
    return !out.IsEmpty();
}

void HServer::GetScheme(HBasicString<>& out, bool forHost) const
{
    HBasicString<> value;
    if (!forHost && GetEnv("SERVER_PORT", value) && std::strcmp(value.GetText(), "443") == 0) {
        out = "https://";
        return;
    }
    out = GetEnv("HTTPS", value) && StrICmp(value.GetText(), "on") == 0 ? "https://" : "http://";
}

bool HServer::GetBaseURLFromHost(HBasicString<>& out) const
{
    HBasicString<> host, folder;
    if (!GetEnv("HTTP_HOST", host) || !IsPlainHost(host) || !ReadScriptDirectory(folder))
        return false;
    GetScheme(out, true);
    out += host;
    out += folder;
    return true;
}

bool HServer::GetBaseURLFromReferer(HBasicString<>& out) const
{
    HBasicString<> referer;
    if (!m_programFileName || !GetEnv("HTTP_REFERER", referer) || referer.IsEmpty())
        return false;
    const int at = referer.Find(m_programFileName);
    if (at < 0)
        return false;
    // Only a page of this server may name the base: the referer's host must
    // be the one this request was sent to.
    HBasicString<> host, serverName;
    const HBasicString<> authority = AuthorityOf(referer.Left(at));
    const bool sameHost = (GetEnv("HTTP_HOST", host) && IsPlainHost(host) && authority.Compare(host) == 0) ||
                          (GetEnv("SERVER_NAME", serverName) && !serverName.IsEmpty() &&
                           authority.Compare(serverName) == 0);
    if (!sameHost)
        return false;
    out = referer.Left(at);
    return true;
}

bool HServer::GetBaseURL(HBasicString<>& out) const
{
    if (!m_settings.baseURL.IsEmpty()) {
        out = m_settings.baseURL;
        return true;
    }
    if (m_settings.useHttpHost && GetBaseURLFromHost(out))
        return true;
    if (GetBaseURLFromReferer(out))
        return true;
    HBasicString<> folder;
    if (!ReadScriptDirectory(folder))
        return false;
    out = "";
    HBasicString<> serverName, port;
    GetEnv("SERVER_PORT", port);
    if (GetEnv("SERVER_NAME", serverName) && IsPlainHost(serverName)) {
        GetScheme(out, false);
        out += serverName;
        if (!port.IsEmpty() && port.Compare("80") != 0 && port.Compare("443") != 0) {
            out += ":";
            out += port;
        }
    }
    out += folder;
    return true;
}

const HBasicString<>& HServer::GetNetServiceApiBaseURL() const
{
    static const HBasicString<> kBuiltIn = "https://api.tarvex.example/v1/";
    return m_settings.netServiceApiBaseURL.IsEmpty() ? kBuiltIn : m_settings.netServiceApiBaseURL;
}
