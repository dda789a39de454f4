// "mailserver.ini" is edited by hand beside the program, and every mail
// connection passes through it. Any file either answers or throws a file
// error; for a one-line "Subnet" value the answer for a dotted address is
// what the parsed entries say, and every entry kept is a well-formed network
// that reads back to itself when written out again.
#include <arpa/inet.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "TXTools/process/HException.h"

namespace {

std::string Dotted(uint32_t address)
{
    in_addr value{htonl(address)};
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

int PrefixLength(uint32_t mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    return length;
}

void CheckEntries(const std::string& subnets)
{
    for (const HMailHostDenyEntry& entry : ParseMailHostDenyList(subnets.c_str())) {
        const int length = PrefixLength(entry.mask);
        FUZZ_CHECK(entry.mask == (length == 0 ? 0u : 0xFFFFFFFFu << (32 - length)));
        FUZZ_CHECK((entry.network & ~entry.mask) == 0);
        const std::string written = Dotted(entry.network) + "/" + std::to_string(length) + ":" +
                                    std::to_string(entry.port);
        const auto again = ParseMailHostDenyList(written.c_str());
        FUZZ_CHECK(again.size() == 1);
        FUZZ_CHECK(again[0].network == entry.network && again[0].mask == entry.mask && again[0].port == entry.port);
    }
}

bool Allowed(const char* host, uint16_t port, bool& threw)
{
    threw = false;
    try {
        return IsMailHostAllowed(host, port);
    } catch (const HFileException&) {
        threw = true;
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folderSet = (SetMailHostDenyListFolder((ScratchFolder() + "/").c_str()), true);
    (void)folderSet;
    FuzzInput input(data, size);
    const bool wholeFile = input.TakeByte() & 1;
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i)
        address = address << 8 | input.TakeByte();
    const uint16_t port = static_cast<uint16_t>(input.TakeByte() << 8 | input.TakeByte());
    const std::string host = Dotted(address);
    const std::string path = ScratchFolder() + "/mailserver.ini";
    bool threw = false;

    if (wholeFile) {
        const std::string file = input.TakeRest();
        WriteWholeFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
        Allowed(host.c_str(), port, threw);
        return 0;
    }
    const std::string subnets = input.TakeRest();
    // Only the characters of entries, so the ini reader hands the value over as it is.
    if (subnets.find_first_not_of("0123456789./:, \t") != std::string::npos)
        return 0;
    CheckEntries(subnets);
    const std::string file = "[Black]\nSubnet=" + subnets + "\n";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    const bool allowed = Allowed(host.c_str(), port, threw);
    FUZZ_CHECK(!threw);
    in_addr checked{htonl(address)};
    FUZZ_CHECK(allowed == !IsMailAddressDenied(ParseMailHostDenyList(subnets.c_str()), checked, port));
    return 0;
}
