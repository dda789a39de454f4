// Address texts from received headers and from users. Any text splits and
// encodes without fault, each entry of a list moves the scan forward and
// the list never yields more entries than it has commas and line ends plus
// one. No CR or LF of the text reaches a header line we write: an entry
// holding one never parses, and what the address, header text and extra
// header writers give holds line breaks only as folds (CR LF and a blank).
// An entry written by the sending side (display name as encoded words)
// splits and decodes back to its name and address; a list of such entries
// gives its addresses in order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailAddressSplit.h"

namespace {

// Line breaks only as folds: each CR followed by LF and a blank or tab,
// each LF behind a CR.
bool OnlyFolds(const std::string& written)
{
    for (size_t at = 0; at < written.size(); ++at) {
        if (written[at] == '\r' && !(at + 2 < written.size() && written[at + 1] == '\n' &&
                                     (written[at + 2] == ' ' || written[at + 2] == '\t')))
            return false;
        if (written[at] == '\n' && (at == 0 || written[at - 1] != '\r'))
            return false;
    }
    return true;
}

// What the writers make of the text as a header text and as the values of
// an extra header and a notify header (which goes out unencoded).
void WriteAsHeaders(const std::string& text)
{
    const bool breaks = text.find_first_of("\r\n") != std::string::npos;
    HByteBuffer header;
    FUZZ_CHECK(header.AppendText(text.c_str()) && header.Terminate());
    int32_t error = 0;
    if (EncodeHeaderText(&header, nullptr, "UTF-8", &error))
        FUZZ_CHECK(OnlyFolds(BufferText(header)));
    const std::string lines = "X-Note: " + text + std::string(1, '\0') + "X-Tarvex-Notify-Id: " + text;
    HByteBuffer extra;
    FUZZ_CHECK(extra.Append(lines.c_str(), static_cast<uint32_t>(std::strlen(lines.c_str()))));
    if (EncodeExtraHeaders(extra, nullptr, "UTF-8", &error)) {
        FUZZ_CHECK(!breaks);
        const std::string written = BufferText(extra);
        for (size_t at = 0; at <= written.size();) {
            const size_t end = std::min(written.find('\0', at), written.size());
            FUZZ_CHECK(OnlyFolds(written.substr(at, end - at)));
            at = end + 1;
        }
    }
}

void ReadAnyText(const std::string& text)
{
    HBasicString<> name, address;
    SplitAndDecodeMailAddress(text.c_str(), name, address);
    FUZZ_CHECK(IsValidUTF8(name));
    HStringList list;
    ParseAddressList(text.c_str(), list, false, true);
    list.RemoveAll();
    const int32_t whole = ParseAddressList(text.c_str(), list, true, false);
    size_t separators = 1;
    for (char c : text)
        separators += c == ',' || c == '\n';
    FUZZ_CHECK(whole <= static_cast<int32_t>(text.size()) + 1);
    FUZZ_CHECK(list.GetCount() == whole);
    const char* cursor = text.c_str();
    for (size_t entries = 0; *cursor != '\0'; ++entries) {
        HByteBuffer entry;
        int32_t error = 0;
        const char* before = cursor;
        if (ParseAddress(entry, &cursor, &error)) {
            FUZZ_CHECK(entry.addressStart >= 0 && entry.addressStart <= entry.addressEnd);
            FUZZ_CHECK(static_cast<uint32_t>(entry.addressEnd) <= entry.length);
            FUZZ_CHECK(static_cast<uint32_t>(entry.addressEnd - entry.addressStart) <= kMaxAddressLength);
            FUZZ_CHECK(!HasLineBreak(entry.Text(), entry.length));
            if (EncodeAddressBuffer(entry, nullptr, "UTF-8", &error)) {
                FUZZ_CHECK(OnlyFolds(BufferText(entry)));
                const std::string proper(entry.Text() + entry.addressStart,
                                         static_cast<size_t>(entry.addressEnd - entry.addressStart));
                FUZZ_CHECK(proper.find_first_of("\r\n") == std::string::npos);  // it goes into RCPT TO
            } else {
                FUZZ_CHECK(error != 0);
            }
        }
        FUZZ_CHECK(cursor >= before && cursor <= text.c_str() + text.size());
        FUZZ_CHECK(entries <= separators);
        if (cursor == before)
            break;
        if (*cursor == ',')
            ++cursor;
    }
}

// Letters, inner blanks and Japanese characters (all in NFC),
// one per input byte.
std::string DisplayName(const std::string& bytes)
{
    std::string name;
    for (unsigned char c : bytes) {
        if (JapaneseCharacter(c))
            name += JapaneseCharacter(c);
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            name += static_cast<char>(c);
        else if (c == ' ' && !name.empty() && name.back() != ' ')
            name += ' ';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string AddressProper(const std::string& bytes)
{
    const std::string local = Keep(bytes, "abcdefghijklmnopqrstuvwxyz0123456789.-_+");
    return (local.empty() ? "x" : local.substr(0, 64)) + "@example.jp";
}

void CheckWrittenEntriesReadBack(FuzzInput& input)
{
    std::vector<std::string> names, addresses;
    std::string list;
    while (input.Remaining() > 0 && names.size() < 8) {
        names.push_back(DisplayName(input.TakePart()));
        addresses.push_back(AddressProper(input.TakePart()));
        HByteBuffer entry;
        const std::string text = names.back().empty() ? "<" + addresses.back() + ">"
                                                      : names.back() + " <" + addresses.back() + ">";
        FUZZ_CHECK(entry.AppendText(text.c_str()));
        int32_t error = 0;
        FUZZ_CHECK(EncodeAddressBuffer(entry, nullptr, "UTF-8", &error));
        const std::string written = BufferText(entry);
        HBasicString<> name, address;
        SplitAndDecodeMailAddress(written.c_str(), name, address);
        FUZZ_CHECK(Text(address) == addresses.back());
        FUZZ_CHECK(Text(name) == names.back());
        list += (list.empty() ? "" : ",\r\n ") + written;
    }
    HStringList read;
    FUZZ_CHECK(ParseAddressList(list.c_str(), read, false, false) == static_cast<int32_t>(addresses.size()));
    size_t index = 0;
    for (auto* node = read.GetHeadPosition(); node; node = node->pNext)
        FUZZ_CHECK(Text(node->item) == addresses[index++]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
    ReadAnyText(text);
    WriteAsHeaders(text);
    FuzzInput input(data, size);
    CheckWrittenEntriesReadBack(input);
    return 0;
}
