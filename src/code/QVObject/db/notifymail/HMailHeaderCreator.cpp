// The notification header family: writing it into the SMTP client, its
// keyed digest, and reading a received block back against that digest.
#include "QVObject/db/notifymail/HMailHeaderCreator.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "TXTools/crypto/SecretBox.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

// Writes notification headers with a keyed digest over six of them, and checks that digest when a
// mail is read back. AddHeader encodes a value, hands it to the client and records the same text
// for the digest; AddDigestHeader then closes the set. ReadNotifyHeaders unfolds a received block,
// collects the same six values and recomputes the digest. Both sides share DigestInputOf and
// MakeNotifyDigest, so a change to names, order, trimming or key purpose makes mails already sent
// fail the check.
constexpr size_t kMaxValueBytes = 127;
constexpr const char* kDigestName = "Tarvex-Notify-Digest";
// The headers the digest covers, in the order they enter it.
constexpr const char* kCoveredNames[] = {
    "Tarvex-Notify-App-Name",     "Tarvex-Notify-App-Ver", "Tarvex-Notify-App-URL",
    "Tarvex-Notify-App-UniqueID", "Tarvex-Notify-Date",    "Tarvex-Notify-Name",
};
constexpr size_t kCoveredCount = sizeof kCoveredNames / sizeof kCoveredNames[0];
// Separates the digest key from every other use of the installation's key.
constexpr const char* kKeyPurpose = "notification mail header digest";

// The index is the position in kCoveredNames, which ReadNotifyHeaders also relies on when it fills
// its result fields. Case is ignored; -1 means the digest does not cover the name.
int CoveredIndex(const char* name)
{
    for (size_t i = 0; i < kCoveredCount; ++i)
        if (strcasecmp(name, kCoveredNames[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

size_t CharLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A byte that cannot start a character counts as one, so the caller's loop always moves
    // forward.
    return 1;
}

std::string CutToWholeChars(const char* value)
{
    const size_t length = std::strlen(value);
    size_t kept = 0;
    while (kept < length) {
        const size_t next = kept + CharLength(static_cast<unsigned char>(value[kept]));
        // Stops before a character that would pass the limit: with 126 bytes kept, a three-byte
        // character would reach 129, so the result stays at 126.
        if (next > kMaxValueBytes || next > length)
            break;
        kept = next;
    }
    return std::string(value, kept);
}

bool IsPrintableASCII(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

std::string Trimmed(std::string text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    size_t end = text.size();
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(start, end - start);
}

std::string DigestInputOf(const std::string (&values)[kCoveredCount])
{
    std::string input;
    for (size_t i = 0; i < kCoveredCount; ++i) {
        // An absent header and an empty one give the same input. Each other value adds one
        // "name:value" line, using the spelling in the table and not the one received.
        if (values[i].empty())
            continue;
        input += kCoveredNames[i];
        input += ':';
        input += values[i];
        input += '\n';
    }
    return input;
}

}  // namespace

std::string EncodeNotifyHeaderValue(const char* value)
{
    // bytes that are no UTF-8 (a name or link from anywhere) cannot be encoded
    HBasicString<> repaired(value != nullptr ? value : "");
    // Must come before the cut, which trusts the lead bytes to tell the character lengths.
    repaired.RepairUTF8();
    std::string kept = CutToWholeChars(repaired.GetText() ? repaired.GetText() : "");
    // Plain ASCII goes out as it is; control characters, tabs and non-ASCII text take the encoding
    // path.
    if (kept.empty() || IsPrintableASCII(kept))
        return Trimmed(kept);
    HByteBuffer buffer;
    int32_t error = 0;
    if (!buffer.Append(kept.data(), static_cast<uint32_t>(kept.size())) ||
        !EncodeHeaderText(&buffer, nullptr, "UTF-8", &error))
        HTHROW(HToolsException, 2);
    std::string encoded(buffer.Text() ? buffer.Text() : "", buffer.length);
    // one line: the client takes no folded extra header
    std::string line;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '\r' || encoded[i] == '\n')
            continue;
        line += encoded[i];
    }
    // ReadNotifyHeaders trims what it receives, so the value is trimmed here too; otherwise the
    // two digests would differ.
    return Trimmed(line);
}

std::string FormatNotifyDate(time_t time)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local {};
    // The range checks protect the two name tables, which are indexed by these fields.
    if (localtime_r(&time, &local) == nullptr || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11)
        return "";
    const long offset = local.tm_gmtoff;
    // The sign is printed separately, so the minutes are taken from the absolute offset: -12600
    // seconds gives 210 minutes and "-0330", 32400 gives "+0900".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %.2d %s %.4d %.2d:%.2d:%.2d %c%.2ld%.2ld", kDays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

// Returns an empty string when there is no server or its key does not parse; both callers treat
// that as failure.
std::string MakeNotifyDigest(const std::string& input)
{
    HGeneralServer* server = GetGeneralServer();
    unsigned char installation[kSecretKeyBytes];
    if (server == nullptr || !ParseSecretKey(server->GetMailSecretKey(), installation))
        return "";
    unsigned char key[kSha256DigestSize];
    // The installation's key signs only the purpose text, and the result is the key for the header
    // digest.
    HmacSha256(kKeyPurpose, static_cast<int>(std::strlen(kKeyPurpose)), installation, sizeof installation, key);
    OPENSSL_cleanse(installation, sizeof installation);
    unsigned char digest[kSha256DigestSize];
    HmacSha256(input.data(), static_cast<int>(input.size()), key, sizeof key, digest);
    OPENSSL_cleanse(key, sizeof key);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

HMailHeaderCreator::HMailHeaderCreator(SmtpClient& client) : m_client(client) {}

int HMailHeaderCreator::AddHeader(const char* name, const char* value)
{
    if (name == nullptr || *name == '\0' || value == nullptr || *value == '\0')
        return 0;
    const std::string encoded = EncodeNotifyHeaderValue(value);
    if (encoded.empty())
        return 0;
    // a line the client cannot hold sets its error; the caller reads it there
    m_client.AddHeader(name, encoded.c_str());
    if (const int index = CoveredIndex(name); index >= 0) {
        m_covered[index] = encoded;
        // Rebuilt from all values each time, so the order in which headers are added does not
        // affect the digest.
        m_digestInput = DigestInputOf(m_covered);
    }
    return 1;
}

int HMailHeaderCreator::AddDateHeader(time_t time)
{
    const std::string text = FormatNotifyDate(time);
    if (text.empty())
        return 0;
    return AddHeader("Tarvex-Notify-Date", text.c_str());
}

// Call it after the last covered header: the digest takes the input as it stands now, and a header
// added later would make the check fail.
int HMailHeaderCreator::AddDigestHeader()
{
    const std::string digest = MakeNotifyDigest(m_digestInput);
    if (digest.empty())
        return 0;
    m_client.AddHeader(kDigestName, digest.c_str());
    return 1;
}

bool ReadNotifyHeaders(const char* block, size_t length, HNotifyHeaderValues& values)
{
    // The result is cleared first and then filled even when the check fails, so a caller must look
    // at the return value before relying on the fields.
    values = HNotifyHeaderValues();
    if (block == nullptr)
        return false;
    // Unfolded logical lines.
    std::string covered[kCoveredCount];
    // The extra last slot marks the digest header itself, so a repeated digest is noticed like a
    // repeated covered header.
    bool seen[kCoveredCount + 1] = {};
    bool twice = false;
    std::string line;
    auto handle = [&](const std::string& text) {
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            return;
        std::string name = Trimmed(text.substr(0, colon));
        // Only names with the "X-" prefix count; it is removed before the lookup because the table
        // holds the names without it.
        if (name.size() < 2 || strncasecmp(name.c_str(), "X-", 2) != 0)
            return;
        name.erase(0, 2);
        const std::string value = Trimmed(text.substr(colon + 1));
        int index = CoveredIndex(name.c_str());
        if (index < 0 && strcasecmp(name.c_str(), kDigestName) == 0)
            index = static_cast<int>(kCoveredCount);
        if (index < 0)
            return;
        if (seen[index])
            twice = true;
        seen[index] = true;
        if (index == static_cast<int>(kCoveredCount))
            values.digest = value;
        else
            covered[index] = value;
    };
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && block[end] != '\n')
            ++end;
        size_t lineEnd = end;
        if (lineEnd > at && block[lineEnd - 1] == '\r')
            --lineEnd;
        const std::string physical(block + at, lineEnd - at);
        at = end < length ? end + 1 : length;
        // An empty line ends the headers, so nothing from the body is taken for one.
        if (physical.empty())
            break;
        if ((physical[0] == ' ' || physical[0] == '\t') && !line.empty()) {
            // The leading blank is kept, so a value folded as "a", line break, " b" becomes "a b"
            // again.
            line += physical;
            continue;
        }
        // A line is complete only once the next one turns out not to continue it; the last is
        // therefore handled after the loop.
        if (!line.empty())
            handle(line);
        line = physical;
    }
    if (!line.empty())
        handle(line);
    values.appName = covered[0];
    values.appVer = covered[1];
    values.appURL = covered[2];
    values.uniqueID = covered[3];
    values.date = covered[4];
    values.name = covered[5];
    // A repeated header is refused because the digest covers one value per name and could not tell
    // which was meant.
    if (twice || values.digest.empty())
        return false;
    const std::string expected = MakeNotifyDigest(DigestInputOf(covered));
    // An empty expected digest means none could be made, and that counts as a failed check.
    return !expected.empty() && SameSecret(expected.c_str(), values.digest.c_str());
}
