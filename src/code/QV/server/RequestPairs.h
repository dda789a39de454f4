// The byte-level readers of a request's texts: query strings, form bodies and
// cookie headers become ordered (name, value) pairs before any charset
// conversion or typing. They are pure functions of their input, so the fuzz
// targets call them directly; they read any bytes, zero bytes included, and
// never refuse a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A request the server cannot read: a body shorter than its announced
// length, a negative length, a multipart body cut off inside a part.
constexpr int kBadRequestCode = 10600;
// Longest cookie name read, in bytes: real cookies stay far below it.
constexpr size_t kMaxCookieNameLength = 1024;

struct HRawPair {
    std::string name;
    std::string value;
};
using HRawPairs = std::vector<HRawPair>;

// QUERY_STRING: pieces between '&' that hold '=' and a non-empty value. The
// value of "text" is percent-decoded; every other value is kept escaped
// (EscapeQueryValue), names as sent.
HRawPairs ReadQueryPairs(std::string_view query);
// A form body: an optional leading '?', pieces between '&' that hold '=';
// names as sent, values percent-decoded with '+' as a blank; empty values
// count.
HRawPairs ReadFormPairs(std::string_view body);
// The value with every byte outside letters, digits and "-._~+%" escaped as
// "%XX" and blanks as '+'; existing escapes are kept.
std::string EscapeQueryValue(std::string_view value);
// UrlDecodeBuffer's decoding: '+' as a blank, '%' with two hexadecimal
// digits as that byte; any other '%', and "%00", stay as they are.
std::string DecodeUrlComponent(std::string_view text);
// Names compared byte for byte, ASCII case ignored.
bool NameEqualsNoCase(std::string_view name, std::string_view wanted);

// An HTTP_COOKIE text split at ';' into (name, value) pairs, blanks around
// each cookie dropped; a cookie without '=' has an empty value.
HRawPairs ReadCookiePairs(std::string_view header);
// The header with every cookie of that name removed and name=value added at
// its end, cookies joined by "; ".
std::string ReplaceCookie(std::string_view header, std::string_view name, std::string_view value);
