// The address texts a page hands to the Mail command: one address taken
// apart (ExtractMailAddress, ExtractMailName), a list for display
// (ParseNameData) and a list cut into entries (SplitAddress). Any text is
// read without fault. The display list equals a model written from its
// rule (trimmed, cut at every comma, each entry trimmed with "<" and ">"
// as references, joined by ",<br>"), so no tag of the text reaches the
// page. The address-only split names each address once and never more
// entries than the whole split, which skips an entry without an address. A generated "name <address>" splits back
// into its parts through the command.
#include <cstdint>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "QV/command/HMailCommand.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HArgs.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string DisplayModel(const std::string& text)
{
    const std::string list = Trimmed(text);
    std::string out;
    if (list.empty())
        return out;
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t comma = list.find(',', start);
        std::string entry = Trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        std::string escaped;
        for (char c : entry)
            escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        out += (first ? "" : ",<br>") + escaped;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::string CommandText(HMailCommand& command, const char* method, const std::string& text)
{
    HArgs args;
    HValue value;
    args.Add(value.SetString(text.c_str()));
    const HValue* answer = command.Call(method, args);
    return answer->GetString() ? answer->GetString() : "";
}

void CheckSplits(const std::string& text)
{
    HStringList whole, addresses;
    FUZZ_CHECK(ParseAddressList(text.c_str(), whole, true, false) == whole.GetCount());
    const int32_t addressCount = ParseAddressList(text.c_str(), addresses, false, true);
    FUZZ_CHECK(addressCount < 0 || addressCount == addresses.GetCount());
    FUZZ_CHECK(addresses.GetCount() <= whole.GetCount());
    std::set<std::string> seen;
    for (auto* node = addresses.GetHeadPosition(); node; node = node->pNext)
        FUZZ_CHECK(seen.insert(node->item.GetText()).second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
    const HBasicString<> display = AddressListHtml(HBasicString<>(text.c_str()));
    FUZZ_CHECK(std::string(display.GetText()) == DisplayModel(text));
    CheckSplits(text);
    HMailCommand command;
    CommandText(command, "ExtractMailAddress", text);
    CommandText(command, "ExtractMailName", text);
    // A name of letters and inner blanks, an address without specials.
    std::string name, local;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            (i % 2 ? name : local) += c;
        else if (c == ' ' && !name.empty() && name.back() != ' ')
            name += ' ';
    }
    name = Trimmed(name);
    if (!name.empty() && !local.empty()) {
        const std::string entry = name + " <" + local + "@example.jp>";
        FUZZ_CHECK(CommandText(command, "ExtractMailName", entry) == name);
        FUZZ_CHECK(CommandText(command, "extractmailaddress", entry) == local + "@example.jp");
    }
    return 0;
}
