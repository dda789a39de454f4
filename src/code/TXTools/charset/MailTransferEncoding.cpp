// Transfer encodings of the mail protocol client. The decoders follow what
// mail programs do with damaged input rather than refusing it: base64 treats
// foreign characters as missing positions, quoted-printable reads any two
// characters behind the escape as a byte.
#include "TXTools/charset/MailTransferEncoding.h"

#include <cstring>

#include "TXTools/charset/ByteEncodings.h"

namespace {

constexpr signed char kSkipped = -1;  // CR, LF and blank
constexpr signed char kForeign = -2;  // any other byte that is not a digit

// The value of every byte: its digit value, kSkipped or kForeign.
const signed char* Base64Values()
{
    static const struct Table {
        signed char value[256];
        Table()
        {
            for (int c = 0; c < 256; ++c) {
                const int digit = Base64DigitValue(static_cast<unsigned char>(c));
                value[c] = digit >= 0 ? static_cast<signed char>(digit) : c == '\r' || c == '\n' || c == ' ' ? kSkipped : kForeign;
            }
        }
    } table;
    return table.value;
}

// Upper-case rule for anything that is not a digit or a lower-case hex letter.
unsigned char LooseHexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return static_cast<unsigned char>(c - 55);
}

// Collects output in a small block so that the buffer grows in few appends.
class Output {
public:
    explicit Output(ByteBuffer& buffer) : m_buffer(buffer) {}
    bool Put(unsigned char byte)
    {
        if (m_used == sizeof(m_block) && !Flush())
            return false;
        m_block[m_used++] = byte;
        return true;
    }
    // The three bytes of a full base64 group, high byte first.
    bool PutGroup(uint32_t group)
    {
        if (m_used + 3 > sizeof(m_block) && !Flush())
            return false;
        m_block[m_used] = static_cast<unsigned char>(group >> 16);
        m_block[m_used + 1] = static_cast<unsigned char>(group >> 8);
        m_block[m_used + 2] = static_cast<unsigned char>(group);
        m_used += 3;
        return true;
    }
    // Flushes and terminates; an empty output still gets a terminator. False
    // when any part of the output could not be stored.
    bool Finish() { return Flush() && !m_failed && m_buffer.Terminate(); }

private:
    bool Flush()
    {
        m_failed = !m_buffer.Append(m_block, m_used) || m_failed;
        m_used = 0;
        return !m_failed;
    }
    ByteBuffer& m_buffer;
    unsigned char m_block[4096];
    uint32_t m_used = 0;
    bool m_failed = false;
};

bool DecodeEscapes(ByteBuffer& out, const char* text, uint32_t count, char escape)
{
    Output output(out);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    int64_t left = text ? count : 0;
    while (left >= 1) {
        if (*in != static_cast<unsigned char>(escape)) {
            output.Put(*in++);
            left -= 1;
            continue;
        }
        left -= 3;
        if (left < 0)
            break;
        if (!(in[1] == '\r' && in[2] == '\n'))
            output.Put(static_cast<unsigned char>(LooseHexValue(in[1]) * 16 + LooseHexValue(in[2])));
        in += 3;
    }
    output.Finish();
    return true;
}

}  // namespace

bool Base64Encode(ByteBuffer& out, const void* bytes, uint32_t count)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    if (count == 0 && in)
        count = static_cast<uint32_t>(std::strlen(static_cast<const char*>(bytes)));
    Output output(out);
    bool ok = true;
    for (uint32_t at = 0; in && at < count && ok; at += 3) {
        char group[4];
        const size_t written = Base64EncodeInto(group, in + at, count - at < 3 ? count - at : 3, true);
        for (size_t i = 0; i < written && ok; ++i)
            ok = output.Put(static_cast<unsigned char>(group[i]));
    }
    return ok && output.Finish();
}

// A group of four digits in a row, the bulk of any attachment, is read at
// once; a group broken by a line end or holding other bytes is collected
// position by position.
bool Base64Decode(ByteBuffer& out, const char* text, uint32_t count)
{
    Output output(out);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const signed char* values = Base64Values();
    uint32_t at = 0;
    while (in && at < count) {
        if (count - at >= 4) {
            const int a = values[in[at]], b = values[in[at + 1]], c = values[in[at + 2]], d = values[in[at + 3]];
            if ((a | b | c | d) >= 0) {
                const uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                output.PutGroup(group);
                at += 4;
                continue;
            }
        }
        uint32_t group = 0;
        int positions = 0;
        int valid = 0;
        while (positions < 4 && at < count && in[at]) {
            const int value = values[in[at++]];
            if (value == kSkipped)
                continue;
            group = (group << 6) | (value >= 0 ? value : 0);
            valid += value >= 0 ? 1 : 0;
            ++positions;
        }
        if (positions < 4)
            break;
        // A group of foreign characters only gives nothing rather than zero bytes.
        for (int index = 0; index < valid - 1; ++index)
            output.Put(static_cast<unsigned char>(group >> (16 - 8 * index)));
    }
    output.Finish();
    return true;
}

bool QuotedPrintableEncode(ByteBuffer& out, const char* text)
{
    if (!text || !*text)
        return false;
    Output output(out);
    uint32_t line = 0;
    for (const unsigned char* in = reinterpret_cast<const unsigned char*>(text); *in; ++in) {
        if (line > 76) {
            output.Put('=');
            output.Put('\r');
            output.Put('\n');
            line = 0;
        }
        if ((*in >= 33 && *in <= 60) || (*in >= 62 && *in <= 126)) {
            output.Put(*in);
            line += 1;
        } else {
            char escaped[3];
            PutHexEscape(escaped, '=', *in);
            for (char c : escaped)
                output.Put(static_cast<unsigned char>(c));
            line += 3;
        }
    }
    return output.Finish();
}

bool QuotedPrintableDecode(ByteBuffer& out, const char* text, uint32_t count)
{
    return DecodeEscapes(out, text, count, '=');
}

bool PercentDecode(ByteBuffer& out, const char* text, uint32_t count)
{
    return DecodeEscapes(out, text, count, '%');
}

bool CharEqualNoCase(char a, char b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return fold(a) == fold(b);
}

const char* StrIStr(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return nullptr;
    for (; ; ++text) {
        size_t index = 0;
        while (pattern[index] && CharEqualNoCase(text[index], pattern[index]))
            ++index;
        if (!pattern[index])
            return text;
        if (!*text)
            return nullptr;
    }
}
