// The client side of OAuth 2.0 for mail accounts: the two providers' fixed
// endpoints, the client settings in "oauth.json", the signed "state" that
// carries a sign-in through the provider and back, and the token requests
// (authorization code and refresh token) over the system's HTTP client. The
// state is bound to the OAuth session that asked for it, to its issue time
// and to this installation, so one leaked or replayed elsewhere is refused.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

class HHttpService;

struct HOAuthEndpoints {
    std::string authorizationEndpoint;
    std::string extraQuery;  // "%%__USERNAME__%%" stands for the encoded login hint
    std::string tokenEndpoint;
    std::string scope;
};

// The endpoints followed by the client settings of "oauth.json".
struct HOAuthClientConfig : HOAuthEndpoints {
    std::string clientId;
    std::string clientSecret;
    std::string redirectorSharedKey;
};

// A state older than this many seconds is refused.
constexpr long kOAuthStateMaxAgeSeconds = 600;

// "google" or "microsoft", ASCII case ignored; HServerException 101 for any other.
HOAuthEndpoints GetOAuthEndpoints(const char* provider);
// The file's text without its line ends; HServerException 10302 when it
// cannot be opened.
std::string ReadOAuthJson(const char* path);
// Fills the client settings of provider (its entry "<provider>_quaden", the
// name as given) from the text of "oauth.json"; HServerException 101 for
// anything malformed or missing.
void ParseOAuthJson(const std::string& text, const char* provider, HOAuthClientConfig& config);
// The endpoints and client settings of provider, from "oauth.json" in the
// working directory (the program's folder).
void GetOAuthClientSettings(const char* provider, HOAuthClientConfig& config);
// "redirector_shared_key" of "oauth.json" in the working directory, the only
// member then required; 10302 or 101 as above.
std::string ReadOAuthRedirectorKey();

// 32 lower-case hexadecimal digits from the system's randomness; HServerException 101 without it.
std::string MakeOAuthRandomID();
// sessionId "." Base64url(data) "." Base64url(HMAC-SHA-256 of the first two
// parts under key); data holds the redirect URI, issuedAt and the
// installation id, one per line. HServerException 101 for an empty key or
// installation id, or a redirect URI or installation id with a line end.
std::string MakeOAuthState(const std::string& sessionId, const std::string& redirectUri, const std::string& key,
                           const std::string& installationId, std::time_t issuedAt);
// The OAuth session id of a state signed under key for this installation,
// issued at most kOAuthStateMaxAgeSeconds before now, whose id
// takeSessionId accepts (it is one the current session asked for; the
// caller forgets it there, so a state serves once). HServerException 10201
// for any other state. The signature is compared in constant time.
std::string VerifyOAuthState(const std::string& state, const std::string& key, const std::string& installationId,
                             std::time_t now, const std::function<bool(const std::string&)>& takeSessionId);

// The provider's sign-in page for the browser: the authorization endpoint
// with the client id, redirect URI, scope, "response_type=code", the state
// and the extra query, every value form-encoded (the login hint in place of
// "%%__USERNAME__%%").
std::string MakeOAuthAuthorizationURL(const HOAuthClientConfig& config, const std::string& redirectUri,
                                      const std::string& state, const std::string& loginHint);

// Trades an authorization code for tokens at config's token endpoint.
// HMailException 1121 without network, 1125 when the answer is not status
// 200 with an access token and a refresh token.
void ExchangeOAuthCode(HHttpService& http, const HOAuthClientConfig& config, const std::string& redirectUri,
                       const std::string& code, std::string& accessToken, std::string& refreshToken);
// A new access token for refreshToken; newRefreshToken is the rotated
// refresh token the provider sent, or empty. False for any failure but
// HMailException 1121 (no network).
bool RefreshOAuthAccessToken(HHttpService& http, const HOAuthClientConfig& config, const std::string& refreshToken,
                             std::string& accessToken, std::string& newRefreshToken);
// True for a JSON object with a string "access_token"; refreshToken is its
// string "refresh_token", else empty.
bool ParseOAuthTokenResponse(const char* body, size_t length, std::string& accessToken, std::string& refreshToken);
