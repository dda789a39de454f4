// Helpers of the mail format tests: byte buffers as strings and the base64
// text form in which byte strings travel to and from the Python references.
#pragma once

#include <string>

#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/collections/ByteBuffer.h"

// An entity over a copy of text that frees itself.
struct TestEntity : MimeEntity {
    explicit TestEntity(const std::string& text, int32_t code = 257)
    {
        Init();
        SetText(text.data(), static_cast<uint32_t>(text.size()), code);
    }
    ~TestEntity() { Free(); }
    TestEntity(const TestEntity&) = delete;
    TestEntity& operator=(const TestEntity&) = delete;
};

inline std::string BufferText(const ByteBuffer& buffer)
{
    return buffer.data != nullptr ? std::string(buffer.Text(), buffer.length) : std::string();
}

std::string Base64Text(const std::string& bytes);
std::string FromBase64Text(const std::string& text);

// The text with every CR LF as LF alone, as Unix mail programs save mail.
inline std::string WithLfLineEnds(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}
