// The "X-Tarvex-Notify-" header family of the database application's
// notification mails, written into an outgoing message, and the check of a
// received header block against it. The family ends in a digest that proves
// the headers came from this installation: an HMAC-SHA-256 under a key
// derived from the installation's secret (qv.ini [Server] MailSecretKey), over
// each of its six value headers as "name:value\n" in the family's order, so no value
// can be shifted into its neighbour. Values go out as one line each (the
// client refuses line breaks in extra headers): encoded words are joined by
// a blank, which is what a reader sees after unfolding anyway.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct SmtpClient;

class HMailHeaderCreator {
public:
    // Remembers the client (not owned); the digest input starts empty.
    explicit HMailHeaderCreator(SmtpClient& client);
    virtual ~HMailHeaderCreator() = default;

    // Name without its "X-". 1 when name and value are both non-empty and
    // the line went to the client, 0 otherwise (then nothing enters the
    // digest). The value is cut to whole UTF-8 characters of at most 127
    // bytes before it is encoded.
    virtual int AddHeader(const char* name, const char* value);
    // "Tarvex-Notify-Date" as "Wdy, DD Mon YYYY hh:mm:ss +hhmm" in local
    // time, the offset that of that moment (daylight saving included).
    int AddDateHeader(time_t time);
    // The digest line; 0 and no line when the installation has no key.
    int AddDigestHeader();

    const std::string& GetDigestInput() const { return m_digestInput; }

private:
    SmtpClient& m_client;
    // The covered headers' encoded values, by their place in the digest.
    std::string m_covered[6];
    std::string m_digestInput;
};

// The local date text of the date header.
std::string FormatNotifyDate(time_t time);
// The header value as it goes out: cut to whole characters of at most 127
// bytes, then printable ASCII as it is, anything else as "B" encoded words.
std::string EncodeNotifyHeaderValue(const char* value);
// The 64 lower-case hexadecimal digits of the digest of input under the
// installation's key; empty when the installation has none.
std::string MakeNotifyDigest(const std::string& input);

// The family read back from a received header block (unfolded, values
// left-trimmed as they stand, not decoded).
struct HNotifyHeaderValues {
    std::string appName, appVer, appURL, uniqueID, date, name, digest;
};
// Reads the family's lines out of a header block (lines ended by CR LF or
// LF, the block ending at the first empty line). True when the digest is
// present and matches the other values of the family; a block with a
// header of the family twice never matches.
bool ReadNotifyHeaders(const char* block, size_t length, HNotifyHeaderValues& values);
