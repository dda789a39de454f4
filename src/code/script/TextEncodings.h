// URL, form and Base64 encodings of texts and byte strings, for request
// parameters, links, download names, packed values and tokens. Encoders size
// their output for the worst case once and write into it directly; the
// in-place forms spare callers a copy.
#pragma once

#include "TXTools/strings/HBasicString.h"

// ASCII letters and digits kept, a blank as "+", every other byte as "%XX".
void UrlEncode(HBasicString<>& text);
void UrlEncodeBytes(const char* data, int length, HBasicString<>& out);
// Decodes in place up to length bytes (negative: to the zero byte), writes a
// terminator and returns the new length. "+" is a blank; "%" with two
// characters reading as a non-zero base-16 number (an optional leading blank
// or sign included) is that byte; any other "%" stays as it is.
int UrlDecodeBuffer(char* buffer, int length);
// UrlDecodeBuffer over the whole text, then malformed UTF-8 repaired.
void UrlDecode(HBasicString<>& text);
void UrlDecodeByteString(HBasicString<0, char>& bytes);
// RFC 5987 attribute characters kept, every other byte as "%XX".
void UrlEncodeAttrChars(const char* data, int length, HBasicString<>& out);

// Standard Base64 with "=" padding and no line breaks.
void Base64EncodeString(HBasicString<>& text);
void Base64EncodeByteString(HBasicString<0, char>& bytes);
// The URL-safe alphabet ("-", "_") without padding.
void Base64UrlEncodeString(HBasicString<>& text);
void Base64UrlEncodeByteString(HBasicString<0, char>& bytes);
// Groups of four characters; a trailing partial group is ignored, characters
// outside the alphabet count as 0 and "=" positions give no byte. The text
// form drops zero bytes (a text holds none); the byte form keeps them.
void Base64DecodeString(HBasicString<>& text);
void Base64DecodeByteString(HBasicString<0, char>& bytes);
