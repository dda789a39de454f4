// HHttpClient: one outgoing HTTP/1.0 or HTTP/1.1 request at a time, made
// synchronously on the mail connection record (plain TCP or TLS with the
// server's certificate and name verified), directly, through an HTTP proxy
// or through a proxy CONNECT tunnel. The response is read until the server
// closes the connection; up to four redirects are followed. Failures leave a
// code in GetErrorCode(); malformed responses throw HServerException 101.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/net/MailSocket.h"

class HHttpResponse;

class HHttpClient : public HMailSocket {
public:
    enum Method : int { kHead = 1, kGet = 2, kPost = 3 };
    enum Version : int { kHttp10 = 0, kHttp11 = 1 };
    enum Error : int32_t {
        kNoError = 0,
        kBadMethod = 1,
        kConnectFailed = 3,
        kSendFailed = 4,
        kRedirectWithoutLocation = 6,
        kTooManyRedirects = 7,
        kBadURL = 8,
        kBadScheme = 9,  // also a redirect from https to http
    };
    static constexpr uint32_t kDefaultTimeoutMs = 60000;
    static constexpr int kMaxRedirects = 4;

    // The pieces of a URL that a request needs.
    struct Target {
        HBasicString<> host;
        HBasicString<> path;  // from the first "/" after the host, query included
        uint16_t port = 0;
        bool tls = false;
    };

    HHttpClient();

    // One request, following redirects from depth (above 4: error 7). True
    // when the response was read completely and its status is below 300.
    bool Request(int method, const char* url, const char* body, uint32_t length, int version, int depth,
                 HHttpResponse& response);
    // Request from depth 0; a text body up to its zero byte.
    bool RequestURL(int method, const char* url, const char* body, HHttpResponse& response, int version);
    bool RequestURL(int method, const char* url, const char* body, uint32_t length, HHttpResponse& response,
                    int version);

    // Removes the first extra header line of that exact name, then appends
    // name ": " value CR LF. False, and nothing changed, for a name or value
    // that would break the header block.
    bool SetHeader(const char* name, const char* value);
    // Appends name ": " value CR LF, keeping earlier lines of that name.
    bool AddHeader(const char* name, const char* value);
    // Empties the extra header lines and ends an active TLS session.
    void Reset();

    // Settings. The text setters refuse (false, setting kept) a text with
    // CR, LF or a zero byte, which could add header lines of its own.
    const HBasicString<>& GetProxy() const { return m_proxy; }
    bool SetProxy(const char* proxy);
    const HBasicString<>& GetCookie() const { return m_cookie; }
    bool SetCookie(const char* cookie);
    const HBasicString<>& GetUserAgent() const { return m_userAgent; }
    bool SetUserAgent(const char* agent);
    const HBasicString<>& GetUserID() const { return m_userID; }
    bool SetUserID(const char* userID);
    const HBasicString<>& GetPassword() const { return m_password; }
    bool SetPassword(const char* password);
    const HBasicString<>& GetExtraHeaders() const { return m_extraHeaders; }
    int32_t GetErrorCode() const { return m_errorCode; }

    // Splits an http or https URL; false with error 8 or 9 (or 0 for port 0).
    static bool SplitURL(const char* url, Target& target, int32_t& error);
    // The request text; toFirstOrigin adds the Cookie and Authorization
    // lines and the extra header lines. Throws HServerException 101 for a
    // version other than 0 and 1.
    void BuildRequest(int method, const char* url, const Target& target, const char* body, uint32_t length,
                      int version, bool toFirstOrigin, HBasicString<0, char>& request) const;
    // The URL a reference (a Location) names, resolved against base as
    // RFC 3986 section 5.2 does; an absolute reference comes out as it is,
    // without its dot segments.
    static void ResolveLocation(const char* base, const char* reference, HBasicString<>& out);

private:
    bool Connect(const Target& target, HHttpResponse& response);
    bool OpenTunnel(const Target& target, HHttpResponse& response);
    bool ReadResponse(HHttpResponse& response, bool headerOnly, bool bodyExpected);
    // Follows a redirect from url (at from): a relative Location resolved
    // against url, none from https to http (error 9).
    bool FollowResponse(HHttpResponse& response, const char* url, const Target& from, int version, int depth);
    bool SameOriginAsFirst(const Target& target) const;

    HBasicString<> m_proxy;
    HBasicString<> m_cookie;
    HBasicString<> m_userAgent;
    HBasicString<> m_userID;
    HBasicString<> m_password;
    HBasicString<> m_extraHeaders;
    int32_t m_errorCode = kNoError;
    Target m_first;  // where the request at depth 0 went: credentials go only there
};
