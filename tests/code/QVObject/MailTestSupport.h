// Helpers of the mail format tests: byte buffers as strings and the base64
// text form in which byte strings travel to and from the Python references.
#pragma once

#include <string>

#include "TXTools/ByteBuffer.h"

inline std::string BufferText(const ByteBuffer& buffer)
{
    return buffer.data != nullptr ? std::string(buffer.Text(), buffer.length) : std::string();
}

std::string Base64Text(const std::string& bytes);
std::string FromBase64Text(const std::string& text);
