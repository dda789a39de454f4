// Writing and reading the mobile client's auto-login token (see
// AutoLoginToken.h).
#include "QVObject/admin/AutoLoginToken.h"

#include <cinttypes>
#include <cstring>

#include "TXTools/crypto/TextScrambler.h"

namespace {

// Joins name, time and secret with colons and scrambles the line; reading unscrambles it and
// splits from the right, since the time and the secret cannot contain a colon. Name and secret are
// assigned only after every check has passed, but the issue time may already be changed when a
// read fails.
constexpr size_t kSecretLength = 40;
// Eighteen digits stay below 10^18, so the sum in ReadSeconds cannot overflow int64_t.
constexpr int kMostTimeDigits = 18;

bool IsSecret(const char* text)
{
    if (std::strlen(text) != kSecretLength)
        return false;
    for (const char* c = text; *c; ++c) {
        if (!(*c >= '0' && *c <= '9') && !(*c >= 'a' && *c <= 'f'))
            return false;
    }
    return true;
}

bool ReadSeconds(const char* begin, const char* end, int64_t& seconds)
{
    if (begin == end || end - begin > kMostTimeDigits)
        return false;
    seconds = 0;
    for (const char* digit = begin; digit < end; ++digit) {
        if (*digit < '0' || *digit > '9')
            return false;
        seconds = seconds * 10 + (*digit - '0');
    }
    return true;
}

} // namespace

void WriteAutoLoginToken(const char* name, int64_t issued, const char* secret, HBasicString<>& out)
{
    HBasicString<> plain;
    plain.Format("%s:%" PRId64 ":%s", name, issued, secret);
    ScrambleText(out, plain.GetText(), -1);
}

bool ReadAutoLoginToken(const char* token, HBasicString<>& name, int64_t& issued, HBasicString<>& secret)
{
    HBasicString<> plain;
    if (!token || !UnscrambleText(plain, token, nullptr))
        return false;
    const char* text = plain.GetText();
    const char* end = text + plain.GetLength();
    // A zero byte inside would cut the name short.
    if (std::strlen(text) != static_cast<size_t>(plain.GetLength()))
        return false;
    const char* last = std::strrchr(text, ':');
    if (!last || !IsSecret(last + 1))
        return false;
    // In "a:b:1700:" plus secret, this walks back from the last colon to the 1 of 1700, leaving
    // "a:b" as the name.
    const char* time = last;
    while (time > text && time[-1] != ':')
        --time;
    // The first test catches a missing second colon, the second an empty name.
    if (time == text || time - 1 == text || !ReadSeconds(time, last, issued))
        return false;
    name.Assign(text, static_cast<int32_t>(time - 1 - text));
    secret.Assign(last + 1, static_cast<int32_t>(end - last - 1));
    return true;
}
