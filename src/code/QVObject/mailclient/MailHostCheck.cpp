// The mail host deny list: parsing the entries, reading the list file and
// checking every address of a host against it.
#include "QVObject/mailclient/MailHostCheck.h"

#include <arpa/inet.h>

#include <algorithm>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/process/HException.h"
#include "TXTools/net/SocketStartup.h"
#include "platform/SocketCalls.h"

namespace {

HMailHostResolver g_resolver = nullptr;
std::string g_listFolder;

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The value of digits, or -1 above limit.
long DigitsValue(const std::string& digits, long limit)
{
    long value = 0;
    for (char digit : digits)
        if ((value = value * 10 + (digit - '0')) > limit)
            return -1;
    return value;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ParseEntry(const std::string& entry, HMailHostDenyEntry& out)
{
    const size_t slash = entry.find('/');
    const size_t colon = entry.find(':');
    if (slash == std::string::npos || colon < slash)
        return false;
    in_addr address;
    if (!ParseDottedIPv4(entry.substr(0, slash).c_str(), address))
        return false;
    const std::string prefix = entry.substr(slash + 1, colon == std::string::npos ? std::string::npos : colon - slash - 1);
    const long prefixLength = IsDigits(prefix) ? DigitsValue(prefix, 32) : -1;
    if (prefixLength < 0)
        return false;
    long port = 0;
    if (colon != std::string::npos) {
        const std::string portText = Trimmed(entry.substr(colon + 1));
        if (!portText.empty() && (!IsDigits(portText) || (port = DigitsValue(portText, 65535)) < 0))
            return false;
    }
    out.mask = prefixLength == 0 ? 0 : ~uint32_t(0) << (32 - prefixLength);
    out.network = ntohl(address.s_addr) & out.mask;
    out.port = static_cast<uint16_t>(port);
    return true;
}

bool Resolve(const char* host, std::vector<in_addr>& addresses)
{
    return g_resolver ? g_resolver(host, addresses) : ResolveAllIPv4(host, addresses);
}

std::string Dotted(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

std::vector<HMailHostDenyEntry> ParseMailHostDenyList(const char* subnets)
{
    std::vector<HMailHostDenyEntry> list;
    const std::string text = subnets ? subnets : "";
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        HMailHostDenyEntry entry;
        if (ParseEntry(Trimmed(text.substr(start, comma - start)), entry))
            list.push_back(entry);
        start = comma + 1;
    }
    return list;
}

bool IsMailAddressDenied(const std::vector<HMailHostDenyEntry>& list, const in_addr& address, uint16_t port)
{
    const uint32_t bits = ntohl(address.s_addr);
    for (const HMailHostDenyEntry& entry : list)
        if ((entry.port == 0 || entry.port == port) && (bits & entry.mask) == entry.network)
            return true;
    return false;
}

void SetMailHostResolver(HMailHostResolver resolver)
{
    g_resolver = resolver;
}

void SetMailHostDenyListFolder(const char* folder)
{
    g_listFolder = folder ? folder : "";
}

bool IsMailHostAllowed(const char* host, uint16_t port, std::string* checkedAddress)
{
    if (checkedAddress)
        checkedAddress->clear();
    HConfigFile list;
    HFileException failure;
    const bool listRead = list.Load((g_listFolder + "mailserver.ini").c_str(), &failure) == 1;
    if (!listRead && failure.GetCause() != HFileException::fileNotFound)
        HTHROW(HFileException, failure.GetCause());  // a list that cannot be read denies, never allows
    if (!InitWinsock())
        HTHROW(HMailException, 1121);
    std::vector<in_addr> addresses;
    const bool resolved = Resolve(host, addresses) && !addresses.empty();
    if (resolved && checkedAddress)
        *checkedAddress = Dotted(addresses.front());
    if (!listRead)
        return true;
    if (!resolved)
        return false;
    if (!list.HasSection("Black"))
        return true;
    HValue subnets;
    if (!list.GetSection("Black").Lookup("Subnet", subnets))
        return true;
    const std::vector<HMailHostDenyEntry> entries = ParseMailHostDenyList(subnets.GetString());
    for (const in_addr& address : addresses)
        if (IsMailAddressDenied(entries, address, port))
            return false;
    return true;
}

std::string CheckMailServerHost(const char* host, uint16_t port)
{
    std::string address;
    if (!IsMailHostAllowed(host, port, &address))
        HTHROW(HMailException, 1124);
    return address;
}

std::string CheckMailServerHostAllowed(const char* host, uint16_t port)
{
    std::string address;
    if (host && *host && !IsMailHostAllowed(host, port, &address))
        HTHROW(HMailException, 1123);
    return address;
}
