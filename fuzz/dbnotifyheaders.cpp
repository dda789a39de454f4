// Notification header blocks as any sender writes them: reading one never
// fails hard, and a block accepted is one whose values carry the digest of
// this installation. Values chosen by the input, written through the
// header creator, always read back verified and unchanged; the same block
// with one byte of a value changed is never accepted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

class KeyServer : public HGeneralServer {
public:
    const char* GetMailSecretKey() override { return "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"; }
};

std::vector<std::string> Parts(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 6)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(6);
    return parts;
}

std::string BlockOf(const SmtpClient& client)
{
    std::string block;
    if (client.extraHeaders == nullptr)
        return block;
    const char* p = client.extraHeaders->Text();
    const char* end = p + client.extraHeaders->length;
    while (p < end) {
        const std::string line(p);
        p += line.size() + 1;
        block += line + "\r\n";
    }
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KeyServer server;
    SetServer(&server);
    HNotifyHeaderValues values;
    ReadNotifyHeaders(reinterpret_cast<const char*>(data), size, values);

    static const char* const kNames[] = {"Tarvex-Notify-App-Name",     "Tarvex-Notify-App-Ver",
                                         "Tarvex-Notify-App-URL",      "Tarvex-Notify-App-UniqueID",
                                         "Tarvex-Notify-Date",         "Tarvex-Notify-Name"};
    const std::vector<std::string> parts = Parts(data, size);
    SmtpClient client{};
    client.Init();
    HMailHeaderCreator creator(client);
    bool anyWritten = false;
    std::vector<std::string> expected(6);
    for (int i = 0; i < 6; ++i) {
        expected[i] = EncodeNotifyHeaderValue(parts[i].c_str());
        if (creator.AddHeader(kNames[i], parts[i].c_str()) == 1)
            anyWritten = true;
    }
    creator.AddDigestHeader();
    const std::string block = BlockOf(client);
    client.Free();
    if (!anyWritten)
        return 0;
    // An encoded value is one line, so the client took every one.
    for (const std::string& value : expected)
        if (value.find('\r') != std::string::npos || value.find('\n') != std::string::npos)
            std::abort();
    if (!ReadNotifyHeaders(block.data(), block.size(), values))
        std::abort();
    const std::string got[] = {values.appName, values.appVer, values.appURL, values.uniqueID, values.date, values.name};
    for (int i = 0; i < 6; ++i)
        if (got[i] != expected[i])
            std::abort();
    // One changed byte inside a value is refused.
    const size_t colon = block.find(": ");
    if (colon != std::string::npos && colon + 2 < block.size() && block[colon + 2] != '\r') {
        std::string altered = block;
        altered[colon + 2] = altered[colon + 2] == 'A' ? 'B' : 'A';
        if (ReadNotifyHeaders(altered.data(), altered.size(), values))
            std::abort();
    }
    return 0;
}
