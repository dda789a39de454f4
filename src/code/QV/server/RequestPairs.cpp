// Byte-level readers of query strings, form bodies and cookie headers.
#include "QV/server/RequestPairs.h"

#include "TXTools/charset/ByteEncodings.h"
#include "script/TextEncodings.h"

namespace {

// Query strings, form bodies and cookie headers are cut at their separator by ForEachPiece, and
// each piece is split at its first '=' into a name and a value. The readers differ in what they
// drop and in how they treat the value: a query value is re-escaped with the byte set below, a
// form value is decoded, and a cookie value is copied as it stands. Names are copied undecoded,
// and pairs keep the order and the duplicates of the input.
bool IsUnreservedQueryByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '+' || c == '%';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Calls take(piece) for every '&'-separated piece of text.
template <class Take>
void ForEachPiece(std::string_view text, char separator, Take take)
{
    // Empty pieces are passed on too: "a&&b" gives "a", "" and "b", and an empty text gives one
    // empty piece, so the callers do the filtering.
    while (true) {
        const size_t end = text.find(separator);
        take(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// Calls take(cookie, name) for every non-empty cookie of a header, blanks
// around it dropped; the name is the text before its first '='.
template <class Take>
void ForEachCookie(std::string_view header, Take take)
{
    ForEachPiece(header, ';', [&take](std::string_view piece) {
        piece = TrimBlanks(piece);
        if (!piece.empty())
            take(piece, piece.substr(0, piece.find('=')));
    });
}

} // namespace

bool NameEqualsNoCase(std::string_view name, std::string_view wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char x = name[i], y = wanted[i];
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

std::string DecodeUrlComponent(std::string_view text)
{
    // Decoding works in place on the copy, since the result is never longer than the input:
    // "a%41+b" shrinks from 6 bytes to the 4 of "aA b".
    std::string out(text);
    out.resize(static_cast<size_t>(UrlDecodeBuffer(out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string EscapeQueryValue(std::string_view value)
{
    // Three bytes for each input byte is the worst case, "%XX" throughout; the resize then cuts
    // the text to the length written.
    std::string out(3 * value.size(), '\0');
    out.resize(PercentEncodeInto(out.data(), value.data(), value.size(), IsUnreservedQueryByte, true));
    return out;
}

HRawPairs ReadQueryPairs(std::string_view query)
{
    HRawPairs pairs;
    ForEachPiece(query, '&', [&pairs](std::string_view piece) {
        const size_t equals = piece.find('=');
        // Drops "a" and "a=" alike. In "a=b=c" only the first '=' separates, so the value "b=c" is
        // kept as "b%3Dc".
        if (equals == std::string_view::npos || equals + 1 == piece.size())
            return;
        const std::string_view name = piece.substr(0, equals);
        const std::string_view value = piece.substr(equals + 1);
        if (NameEqualsNoCase(name, "text"))
            pairs.push_back({std::string(name), DecodeUrlComponent(value)});
        else
            pairs.push_back({std::string(name), EscapeQueryValue(value)});
    });
    return pairs;
}

HRawPairs ReadFormPairs(std::string_view body)
{
    if (!body.empty() && body.front() == '?')
        body.remove_prefix(1);
    HRawPairs pairs;
    ForEachPiece(body, '&', [&pairs](std::string_view piece) {
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            return;
        pairs.push_back({std::string(piece.substr(0, equals)), DecodeUrlComponent(piece.substr(equals + 1))});
    });
    return pairs;
}

HRawPairs ReadCookiePairs(std::string_view header)
{
    HRawPairs pairs;
    ForEachCookie(header, [&pairs](std::string_view cookie, std::string_view name) {
        // Any site of the domain can set cookies: an over-long name is
        // dropped rather than failing every request of the browser.
        if (name.size() > kMaxCookieNameLength)
            return;
        // The cookie is longer than its name only when it has an '=': "a=" gives an empty value
        // through substr, and "a" takes the other branch.
        const std::string_view value = cookie.size() > name.size() ? cookie.substr(name.size() + 1) : "";
        pairs.push_back({std::string(name), std::string(value)});
    });
    return pairs;
}

std::string ReplaceCookie(std::string_view header, std::string_view name, std::string_view value)
{
    std::string out;
    ForEachCookie(header, [&](std::string_view cookie, std::string_view cookieName) {
        // Names must match exactly here, case included. Replacing a by 9 in "a=1; b=2; a=3" gives
        // "b=2; a=9".
        if (cookieName == name)
            return;
        out.append(cookie);
        out += "; ";
    });
    out.append(name);
    out += '=';
    out.append(value);
    return out;
}
