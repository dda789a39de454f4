// The deny list of mail hosts and the checks run before every mail
// connection. The list is "mailserver.ini" beside the program: section
// "Black", key "Subnet", comma-separated "address/prefix[:port]" entries over
// IPv4. A host is resolved once and every address it has is checked, and the
// check hands back the address it passed, so that the connection goes there
// and no second lookup can lead it to a denied one.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

struct HMailHostDenyEntry {
    uint32_t network;  // host byte order, the bits below the prefix cleared
    uint32_t mask;     // host byte order; 0 covers every address
    uint16_t port;     // 0: every port
};

// The valid entries of a "Subnet" value; an entry without "/", with ":"
// before it, with a prefix that is empty, not digits or over 32, with a port
// that is not digits or over 65535, or with an address that is not dotted
// IPv4, is left out.
std::vector<HMailHostDenyEntry> ParseMailHostDenyList(const char* subnets);
// True when an entry covers address on port.
bool IsMailAddressDenied(const std::vector<HMailHostDenyEntry>& list, const in_addr& address, uint16_t port);

// Every IPv4 address of a host, as ResolveAllIPv4 gives them.
using HMailHostResolver = bool (*)(const char* host, std::vector<in_addr>& addresses);
// Tests put a resolver of their own in place of the system's; null restores it.
void SetMailHostResolver(HMailHostResolver resolver);
// The folder of "mailserver.ini", with its trailing separator. Empty (the
// default) is the working directory, which is the program's folder while it runs.
void SetMailHostDenyListFolder(const char* folder);

// Without a list file every host is allowed. With one, a host that does not
// resolve is not, and one address on the list denies the whole host. A list
// file that exists but cannot be read throws its HFileException. When the
// host resolves, checkedAddress (when given) becomes its first address in
// dotted form, else it is emptied.
bool IsMailHostAllowed(const char* host, uint16_t port, std::string* checkedAddress = nullptr);
// For POP3 hosts: HMailException 1124 when the host is not allowed; the
// address to connect to (empty when there is no list and the host does not
// resolve: the connection then reports that).
std::string CheckMailServerHost(const char* host, uint16_t port);
// For SMTP hosts: an empty host passes (and gives ""); otherwise as above
// with HMailException 1123.
std::string CheckMailServerHostAllowed(const char* host, uint16_t port);
