// OAuth 2.0 client of the mail accounts: provider table, "oauth.json" and
// token responses read as bounded JSON documents (picojson), the signed
// state, and the form-encoded token requests.
#include "QVObject/mailclient/OAuthClient.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HexDigits.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/SystemRandom.h"
#include "script/HHttpClient.h"
#include "script/HHttpService.h"
#include "script/JsonDocument.h"
#include "script/TextEncodings.h"

namespace {

const char* const kOAuthJson = "oauth.json";

// Letters and digits kept, a blank as "+", every other byte as "%XX".
std::string FormEncoded(const std::string& text)
{
    HBasicString<> out;
    UrlEncodeBytes(text.data(), static_cast<int>(text.size()), out);
    return std::string(out.GetText(), out.GetLength());
}

std::string Base64Url(const void* bytes, size_t length)
{
    HBasicString<0, char> text(static_cast<const char*>(bytes), static_cast<int>(length));
    Base64UrlEncodeByteString(text);
    return std::string(text.GetText(), text.GetLength());
}

std::string FromBase64Url(std::string text)
{
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    text.append((4 - text.size() % 4) % 4, '=');
    HBasicString<0, char> bytes(text.data(), static_cast<int>(text.size()));
    Base64DecodeByteString(bytes);
    return std::string(bytes.GetText(), bytes.GetLength());
}

std::string StateSignature(const std::string& signedPart, const std::string& key)
{
    unsigned char digest[kSha256DigestSize];
    HmacSha256(signedPart.data(), static_cast<int>(signedPart.size()), key.data(), static_cast<int>(key.size()),
               digest);
    return Base64Url(digest, sizeof digest);
}

bool IsOAuthSessionId(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

const picojson::value& Member(const picojson::value& object, const char* name)
{
    static const picojson::value kNull;
    const picojson::object& members = object.get<picojson::object>();
    const auto found = members.find(name);
    return found == members.end() ? kNull : found->second;
}

std::string RequiredString(const picojson::value& object, const char* name)
{
    const picojson::value& member = Member(object, name);
    if (!member.is<std::string>())
        HTHROW(HServerException, 101);
    return member.get<std::string>();
}

picojson::value ParseOAuthJsonObject(const std::string& text)
{
    picojson::value root;
    if (!ReadJsonDocument(text.data(), static_cast<int>(text.size()), root) || !root.is<picojson::object>())
        HTHROW(HServerException, 101);
    return root;
}

// POSTs the form body to the token endpoint; false when no complete
// response came (its status, when one did, in status).
bool PostTokenRequest(HHttpService& http, const HOAuthClientConfig& config, const std::string& body, int& status,
                      std::string& answer)
{
    HHttpClient& client = http.GetClient();
    client.Reset();
    client.AddHeader("Content-Type", "application/x-www-form-urlencoded");
    HHttpResponse* response = http.Request(HHttpClient::kPost, config.tokenEndpoint.c_str(), body.data(),
                                           static_cast<uint32_t>(body.size()), HHttpClient::kHttp11);
    if (!response)
        HTHROW(HMailException, 1121);
    status = response->GetStatusCode();
    const ByteBuffer& bytes = response->GetBody();
    answer.assign(reinterpret_cast<const char*>(bytes.data), bytes.data ? bytes.length : 0);
    return true;
}

// As PostTokenRequest, with a malformed response (the client throws 101) a failure.
bool PostTokenRequestSafely(HHttpService& http, const HOAuthClientConfig& config, const std::string& body,
                            int& status, std::string& answer)
{
    try {
        return PostTokenRequest(http, config, body, status, answer);
    } catch (const HMailException&) {
        throw;
    } catch (const HServerException&) {
        return false;
    }
}

}  // namespace

HOAuthEndpoints GetOAuthEndpoints(const char* provider)
{
    if (provider && StrICmp(provider, "google") == 0)
        return {"https://accounts.google.com/o/oauth2/v2/auth",
                "access_type=offline&prompt=consent&login_hint=%%__USERNAME__%%",
                "https://oauth2.googleapis.com/token", "https://mail.google.com/"};
    if (provider && StrICmp(provider, "microsoft") == 0)
        return {"https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
                "prompt=consent&login_hint=%%__USERNAME__%%",
                "https://login.microsoftonline.com/common/oauth2/v2.0/token",
                "https://outlook.office.com/IMAP.AccessAsUser.All https://outlook.office.com/POP.AccessAsUser.All "
                "https://outlook.office.com/SMTP.Send offline_access"};
    HTHROW(HServerException, 101);
}

std::string ReadOAuthJson(const char* path)
{
    std::ifstream file(path ? path : "", std::ios::binary);
    if (!file)
        HTHROW(HServerException, 10302);
    std::string text;
    for (std::istreambuf_iterator<char> at(file), end; at != end; ++at)
        if (*at != '\r' && *at != '\n')
            text += *at;
    return text;
}

void ParseOAuthJson(const std::string& text, const char* provider, HOAuthClientConfig& config)
{
    const picojson::value root = ParseOAuthJsonObject(text);
    const picojson::value& clients = Member(root, "clients");
    if (!clients.is<picojson::object>())
        HTHROW(HServerException, 101);
    const picojson::value& entry = Member(clients, (std::string(provider ? provider : "") + "_quaden").c_str());
    if (!entry.is<picojson::array>() || entry.get<picojson::array>().empty() ||
        !entry.get<picojson::array>().front().is<picojson::object>())
        HTHROW(HServerException, 101);
    const picojson::value& client = entry.get<picojson::array>().front();
    config.clientId = RequiredString(client, "client_id");
    config.clientSecret = RequiredString(client, "client_secret");
    config.redirectorSharedKey = RequiredString(root, "redirector_shared_key");
}

void GetOAuthClientSettings(const char* provider, HOAuthClientConfig& config)
{
    static_cast<HOAuthEndpoints&>(config) = GetOAuthEndpoints(provider);
    ParseOAuthJson(ReadOAuthJson(kOAuthJson), provider, config);
}

std::string ReadOAuthRedirectorKey()
{
    return RequiredString(ParseOAuthJsonObject(ReadOAuthJson(kOAuthJson)), "redirector_shared_key");
}

std::string MakeOAuthRandomID()
{
    unsigned char bytes[16];
    if (!FillSystemRandom(bytes, sizeof bytes))
        HTHROW(HServerException, 101);
    char id[2 * sizeof bytes];
    FormatHexDigits(id, bytes, sizeof bytes, false);
    return std::string(id, sizeof id);
}

std::string MakeOAuthState(const std::string& sessionId, const std::string& redirectUri, const std::string& key,
                           const std::string& installationId, std::time_t issuedAt)
{
    if (key.empty() || installationId.empty() || redirectUri.find_first_of("\r\n") != std::string::npos ||
        installationId.find_first_of("\r\n") != std::string::npos)
        HTHROW(HServerException, 101);
    const std::string data = redirectUri + "\n" + std::to_string(static_cast<long long>(issuedAt)) + "\n" + installationId;
    const std::string signedPart = sessionId + "." + Base64Url(data.data(), data.size());
    return signedPart + "." + StateSignature(signedPart, key);
}

std::string VerifyOAuthState(const std::string& state, const std::string& key, const std::string& installationId,
                             std::time_t now, const std::function<bool(const std::string&)>& takeSessionId)
{
    const size_t first = state.find('.');
    const size_t second = first == std::string::npos ? first : state.find('.', first + 1);
    if (second == std::string::npos || state.find('.', second + 1) != std::string::npos || key.empty() ||
        installationId.empty() ||
        !SameSecret(StateSignature(state.substr(0, second), key).c_str(), state.c_str() + second + 1))
        HTHROW(HServerException, 10201);
    // Signed by whoever holds the key; the rest binds it to this installation, this time and this session.
    const std::string data = FromBase64Url(state.substr(first + 1, second - first - 1));
    const size_t idLine = data.rfind('\n');
    const size_t timeLine = idLine == std::string::npos || idLine == 0 ? std::string::npos : data.rfind('\n', idLine - 1);
    if (timeLine == std::string::npos || data.compare(idLine + 1, std::string::npos, installationId) != 0)
        HTHROW(HServerException, 10201);
    const std::string issued = data.substr(timeLine + 1, idLine - timeLine - 1);
    if (issued.empty() || issued.size() > 18 || issued.find_first_not_of("0123456789") != std::string::npos)
        HTHROW(HServerException, 10201);
    const long long issuedAt = std::stoll(issued);
    if (issuedAt > static_cast<long long>(now) || static_cast<long long>(now) - issuedAt > kOAuthStateMaxAgeSeconds)
        HTHROW(HServerException, 10201);
    const std::string sessionId = state.substr(0, first);
    if (!IsOAuthSessionId(sessionId) || !takeSessionId || !takeSessionId(sessionId))
        HTHROW(HServerException, 10201);
    return sessionId;
}

std::string MakeOAuthAuthorizationURL(const HOAuthClientConfig& config, const std::string& redirectUri,
                                      const std::string& state, const std::string& loginHint)
{
    const std::string hint = FormEncoded(loginHint);
    std::string extra = config.extraQuery;
    static const std::string kUserName = "%%__USERNAME__%%";
    for (size_t at = extra.find(kUserName); at != std::string::npos; at = extra.find(kUserName, at + hint.size()))
        extra.replace(at, kUserName.size(), hint);
    return config.authorizationEndpoint + "?client_id=" + FormEncoded(config.clientId) +
           "&redirect_uri=" + FormEncoded(redirectUri) + "&scope=" + FormEncoded(config.scope) +
           "&response_type=code&state=" + FormEncoded(state) + "&" + extra;
}

void ExchangeOAuthCode(HHttpService& http, const HOAuthClientConfig& config, const std::string& redirectUri,
                       const std::string& code, std::string& accessToken, std::string& refreshToken)
{
    const std::string body = "code=" + FormEncoded(code) + "&client_id=" + FormEncoded(config.clientId) +
                             "&client_secret=" + FormEncoded(config.clientSecret) +
                             "&redirect_uri=" + FormEncoded(redirectUri) + "&grant_type=authorization_code";
    int status = 0;
    std::string answer;
    if (!PostTokenRequestSafely(http, config, body, status, answer) || status != 200 ||
        !ParseOAuthTokenResponse(answer.data(), answer.size(), accessToken, refreshToken) || refreshToken.empty())
        HTHROW(HMailException, 1125);
}

bool RefreshOAuthAccessToken(HHttpService& http, const HOAuthClientConfig& config, const std::string& refreshToken,
                             std::string& accessToken, std::string& newRefreshToken)
{
    const std::string body = "refresh_token=" + FormEncoded(refreshToken) +
                             "&client_id=" + FormEncoded(config.clientId) +
                             "&client_secret=" + FormEncoded(config.clientSecret) + "&grant_type=refresh_token";
    int status = 0;
    std::string answer;
    return PostTokenRequestSafely(http, config, body, status, answer) && status == 200 &&
           ParseOAuthTokenResponse(answer.data(), answer.size(), accessToken, newRefreshToken);
}

bool ParseOAuthTokenResponse(const char* body, size_t length, std::string& accessToken, std::string& refreshToken)
{
    picojson::value root;
    if (!body || length > INT32_MAX || !ReadJsonDocument(body, static_cast<int>(length), root) ||
        !root.is<picojson::object>())
        return false;
    const picojson::value& access = Member(root, "access_token");
    if (!access.is<std::string>())
        return false;
    accessToken = access.get<std::string>();
    const picojson::value& refresh = Member(root, "refresh_token");
    refreshToken = refresh.is<std::string>() ? refresh.get<std::string>() : std::string();
    return true;
}
