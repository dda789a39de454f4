// Shared texts of the POP3 and SMTP clients.
#include "QVObject/mailclient/MailProtocolText.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "TXTools/charset/MailTransferEncoding.h"

char* CopyMailText(const char* text)
{
    return text ? strdup(text) : nullptr;
}

bool ReplaceMailText(char*& owned, const char* text)
{
    char* copy = CopyMailText(text);
    if (text && !copy)
        return false;
    std::free(owned);
    owned = copy;
    return true;
}

void KeepLastReply(char*& reply, const MailSocket* connection)
{
    if (!connection || !connection->receiveBuffer)
        return;
    char* copy = static_cast<char*>(std::malloc(size_t(connection->received) + 1));
    if (!copy)
        return;
    std::memcpy(copy, connection->receiveBuffer, connection->received);
    copy[connection->received] = 0;
    std::free(reply);
    reply = copy;
}

bool BuildXOAuth2Response(ByteBuffer& out, const char* user, const char* token)
{
    const std::string plain = std::string("user=") + (user ? user : "") + "\1auth=Bearer " + (token ? token : "") + "\1\1";
    return Base64Encode(out, plain.data(), static_cast<uint32_t>(plain.size()));
}

bool ConnectMailHost(MailSocket& connection, const char* proxyHost, uint16_t proxyPort, const char* host,
                     const char* checkedAddress, uint16_t port)
{
    return checkedAddress && *checkedAddress
               ? connection.ConnectAddress(proxyHost, proxyPort, host, checkedAddress, port)
               : connection.Connect(proxyHost, proxyPort, host, port);
}
