// The tokens of the companion products' API pages: the access token that
// the cookie "TX_API" carries, and the hand-over token with which a
// companion product sends its user here.
//
// An access token is E ":" D: E the expiry (seconds since 1970, decimal)
// and D the HMAC-SHA-256, as 64 lower-case hexadecimal digits, of E ":" and
// the installation's identifier under the installation's API key. A
// hand-over token is E ":" S ":" P: S the same kind of signature of E ":"
// P, so that the payload P cannot be swapped under a valid signature. The
// key is the installation's own secret (qv.ini's TXApiKey), shared only
// with the companion products it trusts; without one no token is made or
// accepted, and a token of one installation means nothing to another.
// Signatures are compared in constant time.
//
// Both travel encoded: each byte shifted left by one bit, the bytes in
// Base64, the Base64 text URL-encoded; decoding reverses the three steps
// (a byte's top bit does not survive, the tokens hold none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int64_t kTXApiTokenLifetime = 600;

std::string EncodeTXApiToken(std::string_view plain);
std::string DecodeTXApiToken(std::string_view encoded);
// The text cut at each ":", left to right: the piece before each ":" is a
// part (empty ones too), the piece after the last one only when it is not
// empty; a text without ":" is one part.
std::vector<std::string> SplitTXApiToken(std::string_view text);

// E ":" D for the expiry; empty without a key or an identifier.
std::string MakeTXApiAccessToken(int64_t expires, std::string_view installation, std::string_view key);
// The expiry of a well-formed access token whose signature matches; false
// for anything else (whether it has expired is the caller's question).
bool ReadTXApiAccessToken(std::string_view plain, std::string_view installation, std::string_view key,
                          int64_t& expires);
// E ":" S ":" P, as a companion product makes it; empty without a key or
// when the payload holds a ":".
std::string MakeTXApiHandOverToken(int64_t expires, std::string_view payload, std::string_view key);
// The expiry and payload of a well-formed hand-over token whose signature
// matches; false for anything else.
bool ReadTXApiHandOverToken(std::string_view plain, std::string_view key, int64_t& expires, std::string& payload);
