// The HTTP client. Every text that reaches the request is checked first: a
// URL with blanks or control bytes, and a setting or header with CR or LF,
// are refused, so nothing a caller passes can add lines of its own. Cookie,
// credentials and the extra header lines (tokens among them) go only to the
// scheme, host and port of the first URL, not to the places it redirects
// to, and a redirect never leaves TLS.
#include "script/HHttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HHttpResponse.h"
#include "script/TextEncodings.h"

namespace {

constexpr uint32_t kReceiveGrowthStep = 32768;

bool HasLineBreak(const char* text)
{
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

bool IsHeaderName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
        if (*at <= ' ' || *at == ':' || *at == 0x7F)
            return false;
    return true;
}

// No blanks or control bytes: they would end or break the request line.
bool IsURLText(const char* url)
{
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(url); *at; ++at)
        if (*at <= ' ' || *at == 0x7F)
            return false;
    return true;
}

enum PortText { kPortMalformed, kPortZero, kPortValid };

PortText ParsePort(const char* text, int length, uint16_t& port)
{
    uint32_t number = 0;
    if (length <= 0 || length > 5)
        return kPortMalformed;
    for (int at = 0; at < length; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return kPortMalformed;
        number = number * 10 + uint32_t(text[at] - '0');
    }
    if (number > 65535)
        return kPortMalformed;
    port = uint16_t(number);
    return number == 0 ? kPortZero : kPortValid;
}

// "host" or "host:port" (port 80 when none); false for a bad or zero port.
bool ParseProxy(const HBasicString<>& proxy, HBasicString<>& host, uint16_t& port)
{
    const int colon = proxy.FindChar(':');
    if (colon < 0) {
        host = proxy;
        port = 80;
        return true;
    }
    host.Assign(proxy.GetText(), colon);
    return !host.IsEmpty() &&
           ParsePort(proxy.GetText() + colon + 1, proxy.GetLength() - colon - 1, port) == kPortValid;
}

// The directory of the request path, for the cookie's $Path.
void CookiePath(const HBasicString<>& path, HBasicString<>& out)
{
    const int query = path.FindChar('?');
    out.Assign(path.GetText(), query < 0 ? path.GetLength() : query);
    const int slash = out.ReverseFindChar('/');
    if (slash <= 0)
        out.Assign("/");
    else
        out.SetLength(slash);
}

// The five parts of a URI reference (RFC 3986, appendix B); has... tell an
// empty part from a missing one.
struct UriParts {
    std::string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

UriParts SplitReference(std::string_view text)
{
    UriParts parts;
    size_t at = 0;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const size_t end = text.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
        if (end != std::string_view::npos && text[end] == ':') {
            parts.scheme = text.substr(0, end);
            parts.hasScheme = true;
            at = end + 1;
        }
    }
    if (text.compare(at, 2, "//") == 0) {
        const size_t end = std::min(text.find_first_of("/?#", at + 2), text.size());
        parts.authority = text.substr(at + 2, end - at - 2);
        parts.hasAuthority = true;
        at = end;
    }
    const size_t pathEnd = std::min(text.find_first_of("?#", at), text.size());
    parts.path = text.substr(at, pathEnd - at);
    at = pathEnd;
    if (at < text.size() && text[at] == '?') {
        const size_t end = std::min(text.find('#', at), text.size());
        parts.query = text.substr(at + 1, end - at - 1);
        parts.hasQuery = true;
        at = end;
    }
    if (at < text.size()) {
        parts.fragment = text.substr(at + 1);
        parts.hasFragment = true;
    }
    return parts;
}

// RFC 3986, 5.2.4: "." and ".." segments taken out of a path.
std::string RemoveDotSegments(std::string_view input)
{
    std::string output;
    auto dropLastSegment = [&output] {
        const size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.substr(0, 3) == "../")
            input.remove_prefix(3);
        else if (input.substr(0, 2) == "./")
            input.remove_prefix(2);
        else if (input.substr(0, 3) == "/./")
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.substr(0, 4) == "/../") {
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            input = "/";
            dropLastSegment();
        } else if (input == "." || input == "..")
            input = {};
        else {
            const size_t end = std::min(input.find('/', 1), input.size());
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

// Closes the connection however the request ends.
struct ConnectionCloser {
    MailSocket& connection;
    ~ConnectionCloser() { connection.Close(); }
};

}  // namespace

HHttpClient::HHttpClient()
{
    SetTimeout(kDefaultTimeoutMs);
    growthStep = kReceiveGrowthStep;
}

bool HHttpClient::SplitURL(const char* url, Target& target, int32_t& error)
{
    error = kBadURL;
    const char* separator = url && *url && IsURLText(url) ? std::strstr(url, "://") : nullptr;
    if (!separator)
        return false;
    const char* hostStart = separator + 3;
    const char* slash = std::strchr(hostStart, '/');
    const int hostLength = slash ? int(slash - hostStart) : int(std::strlen(hostStart));
    if (hostLength == 0)
        return false;
    const char* colon = static_cast<const char*>(std::memchr(hostStart, ':', hostLength));
    const int nameLength = colon ? int(colon - hostStart) : hostLength;
    if (nameLength == 0 || (colon && colon + 1 == hostStart + hostLength))
        return false;
    HBasicString<> scheme(url, int(separator - url));
    const bool https = scheme.CompareNoCase("https") == 0;
    if (!https && scheme.CompareNoCase("http") != 0) {
        error = kBadScheme;
        return false;
    }
    target.tls = https;
    target.port = https ? 443 : 80;
    if (colon) {
        const PortText port = ParsePort(colon + 1, int(hostStart + hostLength - colon - 1), target.port);
        if (port != kPortValid) {
            error = port == kPortZero ? kNoError : kBadURL;
            return false;
        }
    }
    target.host.Assign(hostStart, nameLength);
    target.path.Assign(slash ? slash : "/");
    error = kNoError;
    return true;
}

void HHttpClient::BuildRequest(int method, const char* url, const Target& target, const char* body,
                               uint32_t length, int version, bool toFirstOrigin,
                               HBasicString<0, char>& request) const
{
    static const char* const kMethodNames[] = {"", "HEAD", "GET", "POST"};
    const char* methodName = method >= kHead && method <= kPost ? kMethodNames[method] : "GET";
    const char* requestTarget = m_proxy.IsEmpty() ? target.path.GetText() : url;
    // The URL's own authority: a server behind another port builds its
    // links and picks its site from it.
    HBasicString<> host(target.host.GetText());
    if (target.port != (target.tls ? 443 : 80))
        host.Format("%s:%d", target.host.GetText(), int(target.port));
    if (version == kHttp11)
        request.Format("%s %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n", methodName, requestTarget,
                       host.GetText());
    else if (version == kHttp10)
        request.Format("%s %s HTTP/1.0\r\nHost: %s\r\n", methodName, requestTarget, host.GetText());
    else
        HTHROW(HServerException, 101);
    if (toFirstOrigin && !m_cookie.IsEmpty()) {
        HBasicString<> path;
        CookiePath(target.path, path);
        request.Append("Cookie: $Version=1; ");
        request.Append(m_cookie.GetText(), m_cookie.GetLength());
        request.Append("; $Path=");
        request.Append(path.GetText(), path.GetLength());
        request.Append(";\r\n");
    }
    if (!m_userAgent.IsEmpty()) {
        request.Append("User-Agent: ");
        request.Append(m_userAgent.GetText(), m_userAgent.GetLength());
        request.Append("\r\n");
    }
    if (toFirstOrigin && !m_userID.IsEmpty()) {
        HBasicString<> credentials(m_userID);
        credentials.Append(":");
        credentials.Append(m_password);
        Base64EncodeString(credentials);
        request.Append("Authorization: Basic ");
        request.Append(credentials.GetText(), credentials.GetLength());
        request.Append("\r\n");
    }
    if (toFirstOrigin)
        request.Append(m_extraHeaders.GetText(), m_extraHeaders.GetLength());
    if (method == kPost) {
        HBasicString<0, char> contentLength;
        contentLength.Format("Content-Length: %ld\r\n\r\n", long(length));
        request.Append(contentLength.GetText(), contentLength.GetLength());
        if (body && length > 0)
            request.Append(body, int(length));
    } else {
        request.Append("\r\n");
    }
}

void HHttpClient::ResolveLocation(const char* base, const char* reference, HBasicString<>& out)
{
    const UriParts b = SplitReference(base);
    const UriParts r = SplitReference(reference);
    UriParts t = r;
    std::string path;
    if (r.hasScheme || r.hasAuthority) {
        path = RemoveDotSegments(r.path);
    } else {
        t.authority = b.authority;
        t.hasAuthority = b.hasAuthority;
        if (r.path.empty()) {
            path = b.path;
            if (!r.hasQuery) {
                t.query = b.query;
                t.hasQuery = b.hasQuery;
            }
        } else if (r.path[0] == '/') {
            path = RemoveDotSegments(r.path);
        } else {
            // Merged with the base's directory; a base with an authority and
            // no path stands for "/".
            const size_t slash = b.path.rfind('/');
            std::string merged = b.hasAuthority && b.path.empty() ? "/"
                                 : slash == std::string_view::npos ? ""
                                                                   : std::string(b.path.substr(0, slash + 1));
            merged.append(r.path);
            path = RemoveDotSegments(merged);
        }
    }
    if (!r.hasScheme) {
        t.scheme = b.scheme;
        t.hasScheme = b.hasScheme;
    }
    std::string text;
    if (t.hasScheme)
        text.append(t.scheme).append(":");
    if (t.hasAuthority)
        text.append("//").append(t.authority);
    text.append(path);
    if (t.hasQuery)
        text.append("?").append(t.query);
    if (t.hasFragment)
        text.append("#").append(t.fragment);
    out.Assign(text.c_str(), int(text.size()));
}

bool HHttpClient::SameOriginAsFirst(const Target& target) const
{
    return target.tls == m_first.tls && target.port == m_first.port &&
           target.host.CompareNoCase(m_first.host.GetText()) == 0;
}

bool HHttpClient::Request(int method, const char* url, const char* body, uint32_t length, int version, int depth,
                          HHttpResponse& response)
{
    if (depth > kMaxRedirects) {
        m_errorCode = kTooManyRedirects;
        return false;
    }
    m_errorCode = kNoError;
    if (method < kHead || method > kPost) {
        m_errorCode = kBadMethod;
        return false;
    }
    Target target;
    if (!SplitURL(url, target, m_errorCode))
        return false;
    if (depth == 0)
        m_first = target;
    HBasicString<0, char> request;
    BuildRequest(method, url, target, body, length, version, SameOriginAsFirst(target), request);
    bool read = false;
    {
        ConnectionCloser closer{*this};
        if (!Connect(target, response))
            return false;
        if (!SendRaw(request.GetText(), uint32_t(request.GetLength()), false)) {
            m_errorCode = kSendFailed;
            return false;
        }
        read = ReadResponse(response, false, method != kHead);
    }
    return read && FollowResponse(response, url, target, version, depth);
}

bool HHttpClient::RequestURL(int method, const char* url, const char* body, HHttpResponse& response, int version)
{
    return Request(method, url, body, body ? uint32_t(std::strlen(body)) : 0, version, 0, response);
}

bool HHttpClient::RequestURL(int method, const char* url, const char* body, uint32_t length,
                             HHttpResponse& response, int version)
{
    return Request(method, url, body, length, version, 0, response);
}

bool HHttpClient::Connect(const Target& target, HHttpResponse& response)
{
    if (m_proxy.IsEmpty()) {
        if (!ConnectDirect(target.host.GetText(), target.port)) {
            m_errorCode = kConnectFailed;
            return false;
        }
    } else {
        HBasicString<> proxyHost;
        uint16_t proxyPort = 0;
        if (!ParseProxy(m_proxy, proxyHost, proxyPort))
            return false;
        if (!ConnectDirect(proxyHost.GetText(), proxyPort)) {
            m_errorCode = kConnectFailed;
            return false;
        }
        if (target.tls && !OpenTunnel(target, response))
            return false;
    }
    return !target.tls || StartTls(target.host.GetText());
}

bool HHttpClient::OpenTunnel(const Target& target, HHttpResponse& response)
{
    HBasicString<0, char> line;
    line.Format("CONNECT %s:%d HTTP/1.0\r\n\r\n", target.host.GetText(), int(target.port));
    if (!SendRaw(line.GetText(), uint32_t(line.GetLength()), false)) {
        m_errorCode = kSendFailed;
        return false;
    }
    if (!ReadResponse(response, true, false))
        return false;
    if (response.GetStatusCode() >= 400) {
        m_errorCode = response.GetStatusCode();
        return false;
    }
    return true;
}

bool HHttpClient::ReadResponse(HHttpResponse& response, bool headerOnly, bool bodyExpected)
{
    response.BeginRead();
    for (;;) {
        const uint32_t got = Receive(0, false);
        if (got == 0)
            break;
        response.Consume(receiveBuffer, got, headerOnly);
        if (headerOnly && response.IsHeaderParsed())
            break;
    }
    response.Finish();
    if (headerOnly)
        return true;
    // A plain stream's end is the end of the response unless part of the
    // announced length is missing; a TLS stream cut without close
    // notification counts only when the announced length or the last chunk
    // has arrived. A HEAD answer, and 204 and 304, carry no body at all.
    const int status = response.GetStatusCode();
    if (!bodyExpected || status == 204 || status == 304)
        return streamEnd == ClosedCleanly || streamEnd == ClosedWithoutTlsNotify;
    return (streamEnd == ClosedCleanly && !response.IsBodyShort()) ||
           (streamEnd == ClosedWithoutTlsNotify && response.IsBodyComplete());
}

bool HHttpClient::FollowResponse(HHttpResponse& response, const char* url, const Target& from, int version,
                                 int depth)
{
    const int status = response.GetStatusCode();
    if (status >= 400) {
        m_errorCode = status;
        return false;
    }
    if (status < 300)
        return true;
    HBasicString<> location;
    if (!response.GetHeader("Location", location)) {
        m_errorCode = kRedirectWithoutLocation;
        return false;
    }
    HBasicString<> next;
    ResolveLocation(url, location.GetText(), next);
    Target to;
    int32_t error = kNoError;
    if (from.tls && SplitURL(next.GetText(), to, error) && !to.tls) {
        // What was asked over TLS is not fetched in the clear.
        m_errorCode = kBadScheme;
        return false;
    }
    return Request(kGet, next.GetText(), nullptr, 0, version, depth + 1, response);
}

bool HHttpClient::SetHeader(const char* name, const char* value)
{
    if (!IsHeaderName(name) || HasLineBreak(value))
        return false;
    const int nameLength = int(std::strlen(name));
    const char* text = m_extraHeaders.GetText();
    for (int lineStart = 0; lineStart < m_extraHeaders.GetLength();) {
        const char* lineEnd = std::strstr(text + lineStart, "\r\n");
        const int next = lineEnd ? int(lineEnd - text) + 2 : m_extraHeaders.GetLength();
        if (std::strncmp(text + lineStart, name, nameLength) == 0 && text[lineStart + nameLength] == ':') {
            m_extraHeaders.Delete(lineStart, next - lineStart);
            break;
        }
        lineStart = next;
    }
    return AddHeader(name, value);
}

bool HHttpClient::AddHeader(const char* name, const char* value)
{
    if (!IsHeaderName(name) || HasLineBreak(value))
        return false;
    HBasicString<> line;
    line.Format("%s: %s\r\n", name, value ? value : "");
    m_extraHeaders.Append(line);
    return true;
}

void HHttpClient::Reset()
{
    m_extraHeaders.Empty();
    Close();
}

namespace {

bool AssignSetting(HBasicString<>& setting, const char* text)
{
    if (HasLineBreak(text))
        return false;
    setting.Assign(text);
    return true;
}

}  // namespace

bool HHttpClient::SetProxy(const char* proxy)
{
    return AssignSetting(m_proxy, proxy);
}

bool HHttpClient::SetCookie(const char* cookie)
{
    return AssignSetting(m_cookie, cookie);
}

bool HHttpClient::SetUserAgent(const char* agent)
{
    return AssignSetting(m_userAgent, agent);
}

bool HHttpClient::SetUserID(const char* userID)
{
    return AssignSetting(m_userID, userID);
}

bool HHttpClient::SetPassword(const char* password)
{
    return AssignSetting(m_password, password);
}
