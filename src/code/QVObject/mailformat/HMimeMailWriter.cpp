// The saved-mail writer. Header lines come in byte order of their field
// names; the body is one text/plain part (ISO-2022-JP 7bit, or UTF-8 base64
// when JIS X 0208 cannot hold it), followed in a multipart/mixed by the
// attachments, read 3,072 bytes at a time into 72-character base64 lines.
// A missing or unreadable attachment fails the whole mail: a saved mail
// without the bytes it names would be taken for a complete one.
#include "QVObject/mailformat/HMimeMailWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QVObject/mailformat/SavedMailText.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/files/HFile.h"

namespace {

constexpr size_t kLineLimit = 78;
// Must stay a multiple of 3: a full block then encodes to exactly 4,096 base64 characters without
// padding, and the encoded blocks can be joined. Any other size would put "=" into the middle of
// an attachment.
constexpr size_t kBlockSize = 3072;
constexpr size_t kAttachmentLine = 72;
constexpr size_t kBodyLine = 76;

// Fields that Write produces itself, or that only carry the body and the attachments. IsWritten
// compares them with the name in capitals, so a new entry must be in capitals to take effect.
const char* const kNeverWritten[] = {"CONTENT-TYPE",   "CONTENT-TRANSFER-ENCODING", "CONTENT-DISPOSITION",
                                     "MIME-VERSION",   "MESSAGE-ID",                "RECEIVED",
                                     "CONTENTS",       "ATTACHEDFILE",              "ATTACHEDFILENAME",
                                     "ATTACHEDFILETYPE", "FORWARDMAIL"};

// Changes ASCII letters only and ignores the locale, so the bytes of multibyte text pass
// unchanged.
std::string Upper(std::string text)
{
    for (char& c : text) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return text;
}

// Printable ASCII without blanks or colons: a field name, or a type that
// cannot break the header line it stands in.
bool IsPlainToken(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        // Bytes from 128 up are refused whether char is signed or not: as negative values they
        // fall under the first test, otherwise under the second.
        if (c <= ' ' || c >= 127 || c == ':') {
            return false;
        }
    }
    return true;
}

// Leaves out the reserved names in any spelling, and also names that could not stand in front of a
// colon in a header line.
bool IsWritten(const std::string& name)
{
    const std::string upper = Upper(name);
    for (const char* excluded : kNeverWritten) {
        if (upper == excluded) {
            return false;
        }
    }
    return IsPlainToken(name);
}

void Put(HFile& out, const std::string& text) { out.Write(text.data(), static_cast<int32_t>(text.size())); }

// Every line break as CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
            out += "\r\n";
            // Steps over the LF of a CR LF pair so that it counts as one break; a lone CR or a
            // lone LF also becomes one CR LF. "a\r\nb\rc\n" gives three breaks.
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 1 : 0;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::string Base64Lines(const std::string& bytes, size_t width)
{
    // Room for four characters for every three bytes begun: 5 bytes need 4 * ((5 + 2) / 3) = 8.
    // The string is then cut to the length the encoder reports.
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    encoded.resize(Base64EncodeInto(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), true));
    std::string out;
    for (size_t at = 0; at < encoded.size(); at += width) {
        out += encoded.substr(at, width) + "\r\n";
    }
    return out;
}

std::string BodyHeaders(const MailText& body)
{
    return body.utf8 ? "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n"
                     : "Content-Type: text/plain; charset=iso-2022-jp\r\nContent-Transfer-Encoding: 7bit\r\n";
}

// Must agree with BodyHeaders: both choose by the utf8 flag, so the declared transfer encoding is
// the one applied.
std::string BodyBytes(const MailText& body) { return body.utf8 ? Base64Lines(body.bytes, kBodyLine) : body.bytes; }

// Hands the file's bytes to take in blocks of 3,072 (only the last one
// shorter); false when the file cannot be opened or read.
template <class Take>
bool ReadInBlocks(const std::string& path, Take take)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char block[kBlockSize];
    bool ok = true;
    // read may return less than asked, so a block is gathered over several calls until it is full
    // or the file ends; StreamBase64 relies on this. An empty file succeeds without a call of
    // take. After a read error the blocks already handed over stay with the receiver.
    for (size_t got = 0;;) {
        const ssize_t n = read(fd, block + got, sizeof block - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        got += static_cast<size_t>(n);
        if (got == sizeof block || n == 0) {
            if (got > 0) {
                take(block, got);
            }
            if (n == 0) {
                break;
            }
            // Without this reset the next read would ask for 0 bytes, and its result 0 would be
            // taken for the end of the file.
            got = 0;
        }
    }
    close(fd);
    return ok;
}

}  // namespace

// Appends, so a name given twice holds two values, which WriteHeaderLines joins into one line.
// SetField replaces all earlier values instead.
void HMimeMailWriter::AddHeader(const char* name, const char* text)
{
    if (name != nullptr && text != nullptr) {
        m_fields[name].push_back(text);
    }
}

void HMimeMailWriter::SetField(const char* name, const char* text)
{
    if (text != nullptr) {
        m_fields[name] = {text};
    }
}

// The three lists grow together and are matched by index. A missing display name is therefore
// stored as an empty string, not left out, and WriteAttachmentPart later puts the file's own name
// in its place.
void HMimeMailWriter::AddAttachment(const char* path, const char* displayName, const char* type)
{
    if (path == nullptr || *path == '\0') {
        return;
    }
    m_fields["AttachedFile"].push_back(path);
    m_fields["AttachedFileName"].push_back(displayName != nullptr ? displayName : "");
    m_fields["AttachedFileType"].push_back(type != nullptr && *type != '\0' ? type : TypeFromExtension(path, m_lookup));
}

const std::string* HMimeMailWriter::First(const char* name) const
{
    auto found = m_fields.find(name);
    return found != m_fields.end() && !found->second.empty() ? &found->second.front() : nullptr;
}

void HMimeMailWriter::WriteHeaderLines(HFile& out) const
{
    for (const auto& [name, values] : m_fields) {
        if (!IsWritten(name)) {
            continue;
        }
        std::string joined;
        for (const std::string& value : values) {
            joined += (joined.empty() ? "" : ", ") + value;
        }
        const std::string upper = Upper(name);
        // Address fields go through an encoder of their own, since their text is a list of
        // addresses and not free text.
        const bool addresses = upper == "TO" || upper == "CC" || upper == "FROM";
        Put(out, (addresses ? EncodeIso2022JpAddressList(joined, name.c_str(), kLineLimit)
                            : EncodeIso2022JpHeader(joined, name.c_str(), kLineLimit)) +
                     "\r\n");
    }
}

void HMimeMailWriter::WriteTextPart(HFile& out, const std::string& boundary) const
{
    const std::string* contents = First("Contents");
    // Line breaks are made CR LF before the conversion, because a UTF-8 body leaves ToMailText
    // only to be wrapped in base64, where they could no longer be corrected. Without Contents the
    // mail still gets an empty text part.
    const MailText body = ToMailText(WithCrLf(contents != nullptr ? *contents : ""));
    Put(out, "\r\n--" + boundary + "\r\n" + BodyHeaders(body) + "\r\n" + BodyBytes(body));
}

// Gives 1 for a complete mail and 0 when an attachment could not be read, whose path is then in
// m_failedAttachment. By that time the headers and earlier parts are already in out, so the caller
// has to discard the output, as WriteFile does.
int HMimeMailWriter::Write(HFile& out)
{
    m_failedAttachment.clear();
    WriteHeaderLines(out);
    auto files = m_fields.find("AttachedFile");
    const size_t attachments = files != m_fields.end() ? files->second.size() : 0;
    if (attachments == 0) {
        const std::string* contents = First("Contents");
        const MailText body = ToMailText(WithCrLf(contents != nullptr ? *contents : ""));
        // The type headers come after the user's fields and Mime-Version ends the block; the empty
        // line behind it separates headers from body.
        Put(out, BodyHeaders(body) + "Mime-Version: 1.0\r\n\r\n" + BodyBytes(body));
        out.Flush();
        return 1;
    }
    const std::string boundary = MakeBoundary();
    Put(out, "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\nMime-Version: 1.0\r\n\r\n");
    Put(out, "This is a multi-part message in MIME format.\r\n");
    WriteTextPart(out, boundary);
    for (size_t index = 0; index < attachments; ++index) {
        if (!WriteAttachmentPart(out, boundary, index)) {
            out.Flush();
            return 0;
        }
    }
    // The closing delimiter has two more hyphens at its end. It is written only after all
    // attachments succeeded, so a mail broken off early lacks it.
    Put(out, "\r\n--" + boundary + "--\r\n");
    out.Flush();
    return 1;
}

bool HMimeMailWriter::WriteAttachmentPart(HFile& out, const std::string& boundary, size_t index)
{
    const std::string path = m_fields["AttachedFile"][index];
    const std::vector<std::string>& names = m_fields["AttachedFileName"];
    const std::vector<std::string>& types = m_fields["AttachedFileType"];
    // The lists can be of different length when the fields were filled through AddHeader or
    // SetField, hence the bounds tests here and for the names. A missing or empty type is looked
    // up from the extension.
    std::string type = index < types.size() ? types[index] : "";
    if (type.empty()) {
        type = TypeFromExtension(path.c_str(), m_lookup);
    }
    type = Lower(type);
    if (!IsPlainToken(type)) {
        type = "application/octet-stream";  // a type with blanks or line breaks would break the header
    }
    // An attached mail goes in as its own bytes and not as base64; MIME allows message/rfc822 no
    // base64 encoding. The display name is not used for it.
    if (type == "message/rfc822") {
        return WriteMessagePart(out, boundary, path);
    }
    std::string name = index < names.size() ? names[index] : "";
    if (name.empty()) {
        name = GetFileName(path.c_str());
    }
    std::string disposition = "Content-Disposition: attachment;\r\n";
    if (m_fileNameMode == 1) {
        disposition += EncodeFileNameParameter(name, kLineLimit);
    } else {
        std::string encoded = EncodeIso2022JpHeader(name, nullptr, kLineLimit);
        // Drops the blanks in front of the encoded name, which would otherwise stand inside the
        // quotes. A name made only of blanks finds no other character and becomes empty.
        encoded.erase(0, encoded.find_first_not_of(" \t") == std::string::npos ? encoded.size()
                                                                                  : encoded.find_first_not_of(" \t"));
        disposition += " filename=\"" + QuotedStringText(encoded) + "\"";
    }
    // The CR LF in front of the hyphens belongs to the delimiter, so the part before it need not
    // end in a line break.
    Put(out, "\r\n--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\n" +
                 disposition + "\r\n\r\n");
    return StreamBase64(out, path);
}

// Encodes block by block, so memory does not grow with the size of the file. Lines do not end
// where blocks end: the first full block gives 4,096 characters, of which 56 lines of 72 are
// written and 64 characters are carried into the next block.
bool HMimeMailWriter::StreamBase64(HFile& out, const std::string& path)
{
    char encoded[4 * kBlockSize / 3 + 4];
    std::string carried;
    const bool read = ReadInBlocks(path, [&](const unsigned char* block, size_t size) {
        carried.append(encoded, Base64EncodeInto(encoded, block, size, true));
        std::string lines;
        size_t at = 0;
        // The comparison is strict, so a last full line of 72 also stays in carried. The code
        // after the loop then writes the final line in every case, and an empty file writes none.
        for (; carried.size() - at > kAttachmentLine; at += kAttachmentLine) {
            lines.append(carried, at, kAttachmentLine).append("\r\n");
        }
        Put(out, lines);
        carried.erase(0, at);
    });
    if (!read) {
        m_failedAttachment = path;
        return false;
    }
    if (!carried.empty()) {
        Put(out, carried + "\r\n");
    }
    return true;
}

bool HMimeMailWriter::WriteMessagePart(HFile& out, const std::string& boundary, const std::string& path)
{
    Put(out, "\r\n--" + boundary +
                 "\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\n"
                 "Content-Disposition: inline\r\n\r\n");
    if (!ReadInBlocks(path, [&](const unsigned char* block, size_t size) {
            out.Write(block, static_cast<int32_t>(size));
        })) {
        m_failedAttachment = path;
        return false;
    }
    return true;
}

// The mail is built under a temporary name in the same directory and renamed at the end, so path
// shows either its earlier content or the complete new mail. For "/m/a.eml" and process 812 the
// temporary file is "/m/a.eml.812.part".
bool HMimeMailWriter::WriteFile(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return false;
    }
    const std::string temporary = std::string(path) + "." + std::to_string(getpid()) + ".part";
    int written = 0;
    {
        HFile file;
        if (!file.Open(temporary.c_str(), HFile::OpenWrite | HFile::OpenCreate | HFile::CreateNew | HFile::TypeBinary)) {
            return false;
        }
        try {
            written = Write(file);
            // Closed inside the try, so that an exception from closing also removes the temporary
            // file before it is passed on.
            file.Close();
        } catch (...) {
            std::remove(temporary.c_str());
            throw;
        }
    }
    // The test of written comes first: a mail with a failed attachment is never renamed into
    // place. A failed rename removes the temporary file too.
    if (written == 0 || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string HMimeMailWriter::GetFileName(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Looks for the dot in the file name only, so a dot in a directory name does not count. "a.tar.gz"
// gives "gz", while "readme" and "a." give an empty string.
std::string HMimeMailWriter::GetExtension(const char* path)
{
    const std::string name = GetFileName(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Falls back to application/octet-stream when there is no extension, no lookup function, no entry
// or an empty main type, so the result is never empty.
std::string HMimeMailWriter::TypeFromExtension(const char* path, HMimeTypeLookup lookup)
{
    const std::string extension = GetExtension(path);
    HBasicString<> mainType;
    HBasicString<> subType;
    if (extension.empty() || lookup == nullptr || !lookup(extension.c_str(), mainType, subType) ||
        mainType.IsEmpty()) {
        return "application/octet-stream";
    }
    return std::string(mainType.GetText()) + "/" + subType.GetText();
}

std::string HMimeMailWriter::MakeBoundary()
{
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,-./:=?";
    static bool seeded = false;
    if (!seeded) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        seeded = true;
    }
    const auto next = [] { return std::rand() & 0x7FFF; };
    // next gives 0 to 32767, so the length lies between 60 and 68, within the 70 characters MIME
    // allows for a boundary.
    const int length = 60 + next() * 9 / 32768;
    std::string boundary;
    for (int i = 0; i < length; ++i) {
        // The factor 74 is the number of characters in kAlphabet: the highest draw gives 32767 *
        // 74 / 32768 = 73, the last of them. Change both together. Some of these characters are
        // special in a header, which is why Write puts the boundary in quotes.
        boundary += kAlphabet[next() * 74 / 32768];
    }
    return boundary;
}
