// Address texts from received headers and from users. Any text splits and
// encodes without fault, each entry of a list moves the scan forward and
// the list never yields more entries than it has commas and line ends plus
// one. An entry written by the sending side (display name as encoded words)
// splits and decodes back to its name and address; a list of such entries
// gives its addresses in order.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailAddressSplit.h"

namespace {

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
            FUZZ_CHECK(EncodeAddressBuffer(entry, nullptr, "UTF-8", &error) || error != 0);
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
    ReadAnyText(std::string(reinterpret_cast<const char*>(data), size).c_str());
    FuzzInput input(data, size);
    CheckWrittenEntriesReadBack(input);
    return 0;
}
