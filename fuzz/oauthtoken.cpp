// What comes back to the OAuth client from outside: the provider's token
// response and the state the browser returns. A response is read only when
// it is a JSON object with a string "access_token", and valid UTF-8 tokens
// written by a JSON writer read back unchanged. A state the fuzzer made is never taken
// (it cannot sign), one we signed reads back to its session id, and no
// change of one byte makes it read as another session's.
#include <cstdint>
#include <string>

#include <picojson.h>

#include "FuzzSupport.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "TXTools/process/HException.h"

namespace {

constexpr char kKey[] = "redirector key";
constexpr char kInstallation[] = "installation-1";
constexpr std::time_t kNow = 1766000000;

void CheckResponse(const std::string& body)
{
    std::string access, refresh;
    if (!ParseOAuthTokenResponse(body.data(), body.size(), access, refresh))
        return;
    FUZZ_CHECK(body.find('{') != std::string::npos);
    // the same tokens written out again read back the same
    picojson::object object;
    object["access_token"] = picojson::value(access);
    if (!refresh.empty())
        object["refresh_token"] = picojson::value(refresh);
    const std::string again = picojson::value(object).serialize();
    std::string access2, refresh2;
    FUZZ_CHECK(ParseOAuthTokenResponse(again.data(), again.size(), access2, refresh2));
    FUZZ_CHECK(access2 == access && refresh2 == refresh);
}

void CheckWrittenTokens(const std::string& access, const std::string& refresh, bool numericRefresh)
{
    picojson::object object;
    object["access_token"] = picojson::value(access);
    object["refresh_token"] = numericRefresh ? picojson::value(7.0) : picojson::value(refresh);
    object["expires_in"] = picojson::value(3599.0);
    const std::string body = picojson::value(object).serialize();
    std::string gotAccess, gotRefresh;
    FUZZ_CHECK(ParseOAuthTokenResponse(body.data(), body.size(), gotAccess, gotRefresh));
    // the reader repairs malformed UTF-8 first; a valid token comes back as it was
    if (!IsValidUTF8(access.data(), int(access.size())) || !IsValidUTF8(refresh.data(), int(refresh.size())))
        return;
    FUZZ_CHECK(gotAccess == access);
    FUZZ_CHECK(gotRefresh == (numericRefresh ? std::string() : refresh));
}

bool Verifies(const std::string& state, const std::string& session)
{
    try {
        return VerifyOAuthState(state, kKey, kInstallation, kNow,
                                [&session](const std::string& id) { return id == session; }) == session;
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 10201);
        return false;
    }
}

void CheckState(const std::string& forged, FuzzInput& input)
{
    // the fuzzer cannot sign: whatever session it names, nothing reads
    const size_t dot = forged.find('.');
    FUZZ_CHECK(!Verifies(forged, forged.substr(0, dot)));

    static const char kHex[] = "0123456789abcdef";
    std::string session;
    for (int index = 0; index < 32; ++index)
        session += kHex[input.TakeByte() & 15];
    const std::string redirect = input.TakePart();
    const std::time_t issued = kNow - (input.TakeByte() << 2);
    std::string state;
    try {
        state = MakeOAuthState(session, redirect, kKey, kInstallation, issued);
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 101 && redirect.find_first_of("\r\n") != std::string::npos);
        return;
    }
    FUZZ_CHECK(Verifies(state, session) == (kNow - issued <= kOAuthStateMaxAgeSeconds));
    if (state.empty())
        return;
    std::string changed = state;
    changed[input.TakeByte() % changed.size()] ^= static_cast<char>(1 + input.TakeByte() % 255);
    // a changed byte may at most spell the same signed state (unused Base64 bits), never another session
    if (Verifies(changed, changed.substr(0, 32)))
        FUZZ_CHECK(changed.substr(0, 32) == session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    CheckResponse(input.TakePart());
    const std::string access = input.TakePart();
    const std::string refresh = input.TakePart();
    CheckWrittenTokens(access, refresh, input.TakeByte() & 1);
    const std::string forged = input.TakePart();
    CheckState(forged, input);
    return 0;
}
