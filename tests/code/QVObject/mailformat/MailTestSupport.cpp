/*
 * Turns byte strings into base64 text and back with the library's own coder, which is not called
 * to encode an empty string.
 */
#include "MailTestSupport.h"

#include "TXTools/charset/MailTransferEncoding.h"

std::string Base64Text(const std::string& bytes)
{
    HByteBuffer out;
    if (!bytes.empty()) {
        Base64Encode(out, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return BufferText(out);
}

std::string FromBase64Text(const std::string& text)
{
    HByteBuffer out;
    Base64Decode(out, text.data(), static_cast<uint32_t>(text.size()));
    return BufferText(out);
}
