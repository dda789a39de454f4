// Text the mail fuzz targets build from fuzz bytes: base64 written here
// rather than by the encoder under test, CR LF lines, and values cut down to
// the bytes a header field or parameter may hold.
#pragma once

#include <string>
#include <string_view>

#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/collections/ByteBuffer.h"

inline std::string BufferText(const ByteBuffer& buffer)
{
    return buffer.data != nullptr ? std::string(buffer.Text(), buffer.length) : std::string();
}

// An entity that frees itself, over a copy of text when one is given.
struct OwnedEntity : MimeEntity {
    OwnedEntity() { Init(); }
    explicit OwnedEntity(const std::string& text) : OwnedEntity()
    {
        SetText(text.data(), static_cast<uint32_t>(text.size()), 257);
    }
    ~OwnedEntity() { Free(); }
    OwnedEntity(const OwnedEntity&) = delete;
    OwnedEntity& operator=(const OwnedEntity&) = delete;
};

// RFC 4648 base64 with padding, in lines of 76 characters ending in CR LF.
std::string Base64Lines(std::string_view bytes);
// Every line of text ended by CR LF (bare CR and LF become line ends).
std::string CrLfLines(std::string_view text);
// Only the bytes in allowed.
std::string Keep(std::string_view text, std::string_view allowed);
// For bytes 0-7 one of eight Japanese characters that are NFC and that
// Shift_JIS and ISO-2022-JP have (UTF-8); null for any other byte.
const char* JapaneseCharacter(unsigned char byte);
