// Notification mails from other products as any sender writes them. Reading
// never faults. An accepted mail names an application and a web link; its
// link lies under an allowed prefix on a host boundary unless its digest is
// valid, and so does an absolute icon link. Every text is UTF-8 and the
// abstract keeps to 128 bytes and the rest of a cut character. The first
// input byte splits header block and body; the mail is read once as it is
// and once with CR LF line ends.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/notify/HNotifyMailPersonal.h"

namespace {

constexpr const char* kPrefix = "https://a.example";

bool IsUnderPrefix(const std::string& url)
{
    const std::string prefix = kPrefix;
    if (url.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
            return false;
    }
    return url.size() == prefix.size() || url[prefix.size()] == '/' || url[prefix.size()] == '?' ||
           url[prefix.size()] == '#';
}

bool BeginsWithWebScheme(const std::string& url)
{
    std::string head = url.substr(0, 8);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool IsUTF8(const std::string& text) { return IsValidUTF8(text.data(), static_cast<int>(text.size())); }

void Check(HNotifyMailPersonal& reader, const std::string& mail, uint32_t headerLength)
{
    headerLength = headerLength < mail.size() ? headerLength : static_cast<uint32_t>(mail.size());
    if (!reader.Parse(mail.data(), headerLength, mail.data() + headerLength,
                      static_cast<uint32_t>(mail.size() - headerLength), 1700000000))
        return;
    const auto& f = reader.GetFields();
    FUZZ_CHECK(!f.appName.empty());
    FUZZ_CHECK(BeginsWithWebScheme(f.url));
    const bool vouched = reader.VerifyDigest();
    FUZZ_CHECK(vouched || IsUnderPrefix(f.url));
    const bool absoluteIcon = f.iconURL.rfind("http:", 0) == 0 || f.iconURL.rfind("https:", 0) == 0;
    FUZZ_CHECK(vouched || !absoluteIcon || IsUnderPrefix(f.iconURL));
    for (const std::string* text : {&f.appName, &f.appVer, &f.appUniqueID, &f.url, &f.name, &f.subject,
                                    &f.abstract, &f.iconURL, &f.mailFrom, &f.mailSubject})
        FUZZ_CHECK(IsUTF8(*text));
    FUZZ_CHECK(f.hasAbstract || f.abstract.size() <= 131);
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string mail(reinterpret_cast<const char*>(data) + 1, size - 1);
    static HNotifyMailPersonal reader("fuzz key");
    static const bool prefixed = (reader.AddAllowedPrefix(kPrefix), true);
    (void)prefixed;
    Check(reader, mail, static_cast<uint32_t>(data[0]) * 8);
    const std::string crlf = WithCrLf(mail);
    const size_t blank = crlf.find("\r\n\r\n");
    Check(reader, crlf, blank == std::string::npos ? static_cast<uint32_t>(crlf.size()) : static_cast<uint32_t>(blank + 4));
    return 0;
}
