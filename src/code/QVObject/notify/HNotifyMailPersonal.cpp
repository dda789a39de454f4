// The notification mail reader: header walk, digest, link trust and the
// defaults a mail without some notification headers gets.
#include "QVObject/notify/HNotifyMailPersonal.h"

#include <algorithm>
#include <cstring>

#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "QVObject/notify/ExternalNotify.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// This prefix is wider than the next one. Headers with it are kept raw in m_makerHeaders, while
// only those with the notify prefix are read into fields.
constexpr const char* kMakerPrefix = "X-Tarvex-";
constexpr const char* kNotifyPrefix = "X-Tarvex-Notify-";
constexpr const char* kDigestHeader = "X-Tarvex-Notify-Digest";
constexpr size_t kAbstractBytes = 128;
constexpr int kOutOfMemory = 2;

// Carriage return and line feed count as blanks because folded header values still contain them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

// Used for the digest input, where blanks at the end of a value are kept. Trimmed would remove
// them and change the digest.
std::string LeftTrimmed(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return text.substr(start);
}

bool EqualNoCase(const std::string& a, const char* b) { return StrICmp(a.c_str(), b) == 0; }

bool BeginsNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && StrNICmp(text.c_str(), prefix, static_cast<int>(length)) == 0;
}

// Changes only ASCII letters, so the result does not depend on the locale.
std::string LowerASCII(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Stored texts are UTF-8: bytes that no charset explained are repaired.
std::string RepairedText(const char* bytes, uint32_t length)
{
    // A null pointer is taken as the empty text whatever length comes with it.
    HBasicString<> text(bytes != nullptr ? bytes : "", bytes != nullptr ? static_cast<int>(length) : 0);
    text.RepairUTF8();
    return std::string(text.GetText() ? text.GetText() : "", static_cast<size_t>(text.GetLength()));
}

// The RFC 2047 decoding of a header value; false when it cannot be decoded.
bool DecodeHeader(const std::string& name, const char* value, uint32_t length, std::string& out)
{
    // The two failures differ: a false result is thrown as out of memory, while a set failure code
    // only makes this function return false, with the repaired text still in the output.
    // HandleHeader decides whether that matters.
    HByteBuffer decoded;
    int32_t failure = 0;
    if (!DecodeHeaderValue(decoded, name.c_str(), value, length, &failure))
        HTHROW(HToolsException, kOutOfMemory);
    out = RepairedText(decoded.Text(), decoded.length);
    return failure == 0;
}

bool IsWebURL(const std::string& url) { return BeginsNoCase(url, "http://") || BeginsNoCase(url, "https://"); }

// Whether the prefix ends inside the authority of its URL ("https://host"),
// where only the end of the host may follow it.
bool EndsInAuthority(const std::string& prefix)
{
    // The search for a slash starts behind the "://", so the slashes of the scheme do not count. A
    // scheme and host alone give true; with a slash after the host the result is false.
    const size_t scheme = prefix.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    return prefix.find('/', authority) == std::string::npos;
}

// url begins with prefix (ASCII case ignored), and a prefix that names only
// a host is followed by the end of that host: "https://a.example" does not
// lead "https://a.example.evil.test" nor "https://a.example@evil.test".
bool HasPrefix(const std::string& url, const std::string& prefix)
{
    // An empty prefix would lead every URL, so it matches none.
    if (prefix.empty() || !BeginsNoCase(url, prefix.c_str()))
        return false;
    // A prefix that reaches into the path is compared as plain text, and anything may follow it.
    if (url.size() == prefix.size() || !EndsInAuthority(prefix))
        return true;
    const char next = url[prefix.size()];
    // A colon is not accepted here, so a URL with a port needs a prefix that names the port.
    return next == '/' || next == '?' || next == '#';
}

// The charset parameter of a decoded Content-Type value, unquoted.
std::string CharsetOf(const std::string& contentType)
{
    // Starts at the first semicolon, so the media type itself is passed over. From text/plain;
    // charset="utf-8"; format=flowed the first parameter gives utf-8. Without a charset parameter
    // the result is empty, and DecodeBody then passes null as the charset.
    size_t at = contentType.find(';');
    while (at != std::string::npos) {
        const size_t next = contentType.find(';', at + 1);
        const std::string parameter =
            contentType.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos && EqualNoCase(Trimmed(parameter.substr(0, equals)), "charset")) {
            std::string value = Trimmed(parameter.substr(equals + 1));
            // The two quotes are removed independently, so a value with only one of them is still
            // cleaned.
            if (!value.empty() && value.front() == '"')
                value.erase(0, 1);
            if (!value.empty() && value.back() == '"')
                value.pop_back();
            return value;
        }
        at = next;
    }
    return "";
}

// The icons are bare file names. CheckURLs tests only icons that begin with "http:" or "https:",
// so these need no allowed prefix.
struct IconOfApp {
    const char* appName;
    const char* icon;
};
constexpr IconOfApp kAppIcons[] = {
    {"Tarvex Vanto", "notify_vanto16.png"},       {"Tarvex Posvelar", "notify_posvelar16.png"},
    {"Tarvex Duvessan", "notify_duvessan16.png"}, {"Tarvex Pimberly", "notify_pimberly16.png"},
    {"Tarvex Lumeret", "notify_lumeret16.png"},
};

// The headers whose values lead the digest input of that application, in
// this order; the sender does not keep the order of its headers.
constexpr const char* kOrderedDigestHeaders[] = {
    "X-Tarvex-Notify-App-Name",     "X-Tarvex-Notify-App-Ver", "X-Tarvex-Notify-App-URL",
    "X-Tarvex-Notify-App-UniqueID", "X-Tarvex-Notify-Date",    "X-Tarvex-Notify-Name",
};

// Joins the parts with a dash and puts none in front of the first: "a" and "b" give "a-b". An
// empty value after other parts still adds its dash.
void AppendDigestPart(std::string& input, const std::string& value)
{
    if (!input.empty())
        input += '-';
    input += value;
}

}  // namespace

// With an empty key VerifyDigest fails for every mail, and only the allowed prefixes can then
// admit a link.
HNotifyMailPersonal::HNotifyMailPersonal(std::string digestKey) : m_digestKey(std::move(digestKey)) {}

void HNotifyMailPersonal::AddAllowedPrefix(const std::string& prefix) { m_allowedPrefixes.push_back(prefix); }

// The time passed in becomes the receive time of the notification; the mode is not used.
bool HNotifyMailPersonal::Recognise(const char* headerBlock, uint32_t headerLength, const char* bodyExcerpt,
                                    uint32_t excerptLength, time_t now, int32_t /*mode*/)
{
    return Parse(headerBlock, headerLength, bodyExcerpt, excerptLength, now);
}

// Clears what one mail left behind, so a reader can be used for several in turn. The digest key
// and the allowed prefixes stay.
void HNotifyMailPersonal::Reset()
{
    m_fields = Fields();
    m_body.clear();
    m_makerHeaders.clear();
    m_digestInput.clear();
}

// Besides answering, this posts the notification, so a second call posts again. It uses the fields
// as the last parse left them and is meant to follow a Recognise that returned true; a refused
// mail can leave them partly filled.
bool HNotifyMailPersonal::IsForUser()
{
    HNotifyLogic::HExternalNotification notification;
    notification.appName = m_fields.appName;
    notification.appVersion = m_fields.appVer;
    notification.uniqueID = m_fields.appUniqueID;
    notification.url = m_fields.url;
    notification.name = m_fields.name;
    notification.subject = m_fields.subject;
    notification.abstract = m_fields.abstract;
    notification.notifyTime = static_cast<int32_t>(m_fields.cTime);
    notification.receiveTime = static_cast<int32_t>(m_fields.rTime);
    notification.iconURL = m_fields.iconURL;
    notification.delay = m_fields.delay;
    return HNotifyLogic::PostExternalNotification(notification) != 0;
}

// The order matters: the headers give the fields, the defaults fill the gaps, and the URL check
// comes last because it may clear the icon that either of them supplied.
bool HNotifyMailPersonal::Parse(const char* headerBlock, uint32_t headerLength, const char* body, uint32_t bodyLength,
                                time_t receiveTime)
{
    Reset();
    if (headerBlock == nullptr)
        return false;
    if (body != nullptr)
        m_body.assign(body, bodyLength);
    m_fields.rTime = receiveTime;
    // An empty digest input means that no notification header with a value was seen, so the mail
    // is an ordinary one and is refused here.
    if (!ParseHeaders(headerBlock, headerLength) || m_digestInput.empty())
        return false;
    // The application name and the link have no default, so a mail lacking either is refused.
    if (m_fields.appName.empty() || m_fields.url.empty())
        return false;
    CompleteDefaults();
    return CheckURLs();
}

// Logical lines end at a CR LF not followed by a blank (folded lines stay
// one line, their CR LF kept); the walk stops at the empty line.
bool HNotifyMailPersonal::ParseHeaders(const char* block, uint32_t length)
{
    // "Subject: a", CR LF, a blank, "b", CR LF is handled as one line, because the first CR LF is
    // followed by a blank. The lengths are checked before each look ahead, so nothing behind the
    // block is read.
    uint32_t start = 0;
    while (start < length) {
        uint32_t at = start;
        bool ended = false;
        while (at < length) {
            const void* found = std::memchr(block + at, '\r', length - at);
            if (found == nullptr)
                break;
            const uint32_t cr = static_cast<uint32_t>(static_cast<const char*>(found) - block);
            if (cr + 1 < length && block[cr + 1] == '\n' &&
                !(cr + 2 < length && (block[cr + 2] == ' ' || block[cr + 2] == '\t'))) {
                at = cr;
                ended = true;
                break;
            }
            // A carriage return that ends no logical line, whether folded or standing alone, is
            // passed over and the search goes on behind it.
            at = cr + 1;
        }
        // Stops at the empty line, and also when the rest has no line end; such an unfinished last
        // line is not handled.
        if (!ended || at == start)
            break;
        // One refused header refuses the whole mail, and the digest input is then not built.
        if (!HandleHeaderLine(block + start, at - start))
            return false;
        start = at + 2;
    }
    // This has to wait for the end of the walk, since the application name, which may stand in any
    // header line, decides the order of the parts.
    BuildDigestInput();
    return true;
}

bool HNotifyMailPersonal::HandleHeaderLine(const char* line, uint32_t length)
{
    // A line without a colon is skipped and does not fail the mail.
    const void* colon = std::memchr(line, ':', length);
    if (colon == nullptr)
        return true;
    const uint32_t nameLength = static_cast<uint32_t>(static_cast<const char*>(colon) - line);
    return HandleHeader(Trimmed(std::string(line, nameLength)), line + nameLength + 1, length - nameLength - 1);
}

// A header that occurs twice overwrites the field, so the last one counts. Names are compared
// without regard to case.
bool HNotifyMailPersonal::HandleHeader(const std::string& name, const char* value, uint32_t length)
{
    std::string decoded;
    const bool decodes = DecodeHeader(name, value, length, decoded);
    if (EqualNoCase(name, "From")) {
        m_fields.mailFrom = Trimmed(decoded);
    } else if (EqualNoCase(name, "Date")) {
        m_fields.mailDate = decoded;
    } else if (EqualNoCase(name, "Subject")) {
        m_fields.mailSubject = Trimmed(decoded);
    } else if (EqualNoCase(name, "Content-Type")) {
        const std::string type = Trimmed(decoded);
        // Without a semicolon find returns npos, and the whole value is taken as the type.
        m_fields.contentType = Trimmed(type.substr(0, type.find(';')));
        m_fields.charset = CharsetOf(type);
    } else if (EqualNoCase(name, "Content-Transfer-Encoding")) {
        m_fields.transferEncoding = Trimmed(decoded);
    } else if (BeginsNoCase(name, kNotifyPrefix)) {
        // Only for notification headers does an undecodable value refuse the mail. For the others
        // the repaired text is good enough, as they merely supply defaults or describe the body.
        if (!decodes || !HandleNotifyHeader(name, Trimmed(decoded)))
            return false;
    }
    // Notification headers get here too. The value is stored undecoded and in order of arrival,
    // because the digest is computed over the raw text and not over the fields.
    if (BeginsNoCase(name, kMakerPrefix)) {
        try {
            m_makerHeaders.emplace_back(name, std::string(value, length));
        } catch (const std::bad_alloc&) {
            HTHROW(HToolsException, kOutOfMemory);
        }
    }
    return true;
}

bool HNotifyMailPersonal::HandleNotifyHeader(const std::string& name, const std::string& value)
{
    // Each row ties a header name to the field it fills and to the flag that says it was sent, so
    // a further text header needs a row here and no new branch.
    struct TextHeader {
        const char* name;
        std::string Fields::*field;
        bool Fields::*present;
    };
    static const TextHeader kTextHeaders[] = {
        {"X-Tarvex-Notify-App-Name", &Fields::appName, &Fields::hasAppName},
        {"X-Tarvex-Notify-App-Ver", &Fields::appVer, &Fields::hasAppVer},
        {"X-Tarvex-Notify-App-UniqueID", &Fields::appUniqueID, &Fields::hasAppUniqueID},
        {"X-Tarvex-Notify-App-URL", &Fields::url, &Fields::hasAppURL},
        {"X-Tarvex-Notify-Name", &Fields::name, &Fields::hasName},
        {"X-Tarvex-Notify-Subject", &Fields::subject, &Fields::hasSubject},
        {"X-Tarvex-Notify-Abstract", &Fields::abstract, &Fields::hasAbstract},
        {"X-Tarvex-Notify-Icon-URL", &Fields::iconURL, &Fields::hasIconURL},
    };
    if (EqualNoCase(name, kDigestHeader)) {
        // The digest is stored apart and is left out of the digest input, as it cannot cover
        // itself.
        m_fields.digest = value;
    } else if (EqualNoCase(name, "X-Tarvex-Notify-Version")) {
        m_fields.version = value;
    } else if (EqualNoCase(name, "X-Tarvex-Notify-Date")) {
        m_fields.hasDate = true;
        SetNotifyDate(value);
    } else {
        for (const TextHeader& header : kTextHeaders) {
            if (EqualNoCase(name, header.name)) {
                m_fields.*header.field = value;
                // The flag is set even for an empty value. CompleteDefaults asks the flag and not
                // the text, so a header sent empty keeps its empty value.
                m_fields.*header.present = true;
            }
        }
    }
    return true;
}

// Joins the raw values in order of arrival, so " a" followed by " 2" gives "a-2". Repeated headers
// each add their part here, while the remembered pairs hold the last value per name for the
// ordered form below.
void HNotifyMailPersonal::BuildDigestInput()
{
    m_digestInput.clear();
    // Lower-case name to value, in the order first seen.
    std::vector<std::pair<std::string, std::string>> remembered;
    for (const auto& [name, raw] : m_makerHeaders) {
        // The name tested here has no dash at its end, so it is a wider match than kNotifyPrefix.
        // Only a fully empty raw value is skipped; one made of blanks still counts as an empty
        // part.
        if (!BeginsNoCase(name, "X-Tarvex-Notify") || raw.empty() || EqualNoCase(name, kDigestHeader))
            continue;
        const std::string value = LeftTrimmed(raw);
        AppendDigestPart(m_digestInput, value);
        const std::string key = LowerASCII(name);
        auto same = std::find_if(remembered.begin(), remembered.end(), [&](const auto& e) { return e.first == key; });
        if (same == remembered.end())
            remembered.emplace_back(key, value);
        else
            same->second = value;
    }
    // For this application name the input is built afresh in a fixed order, and a repeated header
    // adds only its last value.
    if (!EqualNoCase(m_fields.appName, "Tarvex Quaden"))
        return;
    m_digestInput.clear();
    // If Subject "s", Date "d" and App-Name "n" arrive in that order, this loop gives "n-d" and
    // the rest makes it "n-d-s".
    for (const char* header : kOrderedDigestHeaders) {
        const std::string key = LowerASCII(header);
        auto found = std::find_if(remembered.begin(), remembered.end(), [&](const auto& e) { return e.first == key; });
        if (found != remembered.end()) {
            AppendDigestPart(m_digestInput, found->second);
            // Erasing the pair keeps the loop below from adding it a second time.
            remembered.erase(found);
        }
    }
    for (const auto& entry : remembered)
        AppendDigestPart(m_digestInput, entry.second);
}

// Without a key or without a digest in the mail the answer is false, so a missing digest does not
// pass as a match.
bool HNotifyMailPersonal::VerifyDigest() const
{
    if (m_digestKey.empty() || m_fields.digest.empty())
        return false;
    std::string input = m_digestInput;
    // The key is the last part, after a dash: the input "a-2" is hashed as "a-2-" followed by the
    // key. A copy is used so that m_digestInput stays free of the key.
    AppendDigestPart(input, m_digestKey);
    HBasicString<> hex;
    MD5Hex(hex, input.data(), static_cast<int>(input.size()));
    // The comparison is exact, so the case of the hexadecimal digits matters.
    return m_fields.digest == (hex.GetText() ? hex.GetText() : "");
}

// With no prefixes added, no URL is allowed.
bool HNotifyMailPersonal::IsAllowedURL(const std::string& url) const
{
    if (url.empty() || !IsWebURL(url))
        return false;
    return std::any_of(m_allowedPrefixes.begin(), m_allowedPrefixes.end(),
                       [&](const std::string& prefix) { return HasPrefix(url, prefix); });
}

// The link is followed from the user's list, so it is a web link whatever
// vouches for the mail.
bool HNotifyMailPersonal::CheckURLs()
{
    if (!IsWebURL(m_fields.url))
        return false;
    // A matching digest ends the check here, so neither the link nor the icon is compared with the
    // prefixes.
    if (VerifyDigest())
        return true;
    if (!IsAllowedURL(m_fields.url))
        return false;
    const bool absoluteIcon = BeginsNoCase(m_fields.iconURL, "http:") || BeginsNoCase(m_fields.iconURL, "https:");
    // An icon that is not allowed is dropped, and the notification is still accepted without it. A
    // link that is not allowed refuses the mail.
    if (absoluteIcon && !IsAllowedURL(m_fields.iconURL))
        m_fields.iconURL.clear();
    return true;
}

// Fills in what the sender left out: the From text for the name, the mail's subject and date for
// theirs, and the body for the abstract. It must run after all the headers were read, because they
// may come in any order.
void HNotifyMailPersonal::CompleteDefaults()
{
    if (!m_fields.hasName)
        m_fields.name = m_fields.mailFrom;
    if (!m_fields.hasSubject)
        m_fields.subject = m_fields.mailSubject;
    if (!m_fields.hasDate)
        SetNotifyDate(m_fields.mailDate);
    if (!m_fields.hasAbstract) {
        const std::string text = DecodeBody();
        if (!text.empty())
            SetAbstract(Trimmed(text));
    }
    if (m_fields.hasAppName && !m_fields.hasIconURL) {
        for (const IconOfApp& entry : kAppIcons) {
            // An application that is not in the table leaves the icon empty.
            if (EqualNoCase(m_fields.appName, entry.appName))
                m_fields.iconURL = entry.icon;
        }
    }
}

// Applies to the abstract taken from the body; one sent in a header is stored at its full length.
void HNotifyMailPersonal::SetAbstract(const std::string& text)
{
    if (text.size() <= kAbstractBytes) {
        m_fields.abstract = text;
        return;
    }
    // The limit is moved to the end of a character that crosses it: a three-byte character
    // starting at offset 127 is kept whole, giving 130 bytes. The minimum below covers an end that
    // lies behind the text.
    const int end = ExtendToCharEnd(text.c_str(), static_cast<int>(kAbstractBytes));
    m_fields.abstract = text.substr(0, std::min(static_cast<size_t>(end), text.size()));
}

void HNotifyMailPersonal::SetNotifyDate(const std::string& text)
{
    m_fields.dateText = text;
    HBasicString<> date(text.c_str(), static_cast<int>(text.size()));
    time_t parsed = 0;
    // A date that cannot be parsed is replaced by the current time, while dateText keeps the text
    // as it came.
    m_fields.cTime = ParseMailDate(&parsed, date) ? parsed : time(nullptr);
}

std::string HNotifyMailPersonal::DecodeBody() const
{
    // Bodies of other types, HTML for instance, give the empty text, and CompleteDefaults then
    // leaves the abstract empty.
    if (m_body.empty() || !EqualNoCase(m_fields.contentType, "text/plain"))
        return "";
    const std::string& encoding = m_fields.transferEncoding;
    HByteBuffer bytes;
    const uint32_t length = static_cast<uint32_t>(m_body.size());
    // The transfer encoding is undone first, because the charset applies to the bytes it carried.
    // A missing encoding is treated as 7bit, and a name not handled here gives the empty text.
    if (encoding.empty() || EqualNoCase(encoding, "7bit"))
        bytes.Append(m_body.data(), length);
    else if (EqualNoCase(encoding, "base64"))
        Base64Decode(bytes, m_body.data(), length);
    else if (EqualNoCase(encoding, "quoted-printable"))
        QuotedPrintableDecode(bytes, m_body.data(), length);
    else
        return "";
    if (bytes.error != ByteBuffer::NoError)
        HTHROW(HToolsException, kOutOfMemory);
    HByteBuffer text;
    int32_t failure = 0;
    // An empty result is not converted. The failure code is not examined; RepairedText takes care
    // of bytes the conversion could not explain.
    if (bytes.length > 0 &&
        !ConvertToUtf8(text, m_fields.charset.empty() ? nullptr : m_fields.charset.c_str(), bytes.Text(), bytes.length,
                       &failure))
        HTHROW(HToolsException, kOutOfMemory);
    return RepairedText(text.Text(), text.length);
}

// Returns null when notifications are not usable or the user does not use them, so the caller must
// test the result.
std::unique_ptr<HNotifyMail> MakePersonalNotifyMailReader(const std::string& digestKey)
{
    if (!HNotifyLogic::IsUsable() || !HNotifyLogic::IsUsedByUser())
        return nullptr;
    auto reader = std::make_unique<HNotifyMailPersonal>(digestKey);
    // The prefixes are copied when the reader is made, so a later change to the allowed list does
    // not reach an existing reader.
    for (const std::string& prefix : HNotifyLogic::GetAllowDomainTexts())
        reader->AddAllowedPrefix(prefix);
    return reader;
}
