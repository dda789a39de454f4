// Byte-level encoders and decoders of the mail protocol client (base64 of
// RFC 4648, quoted-printable, percent escapes) and the ASCII case-insensitive
// search it uses on protocol text. Output is appended to a ByteBuffer, which
// is terminated at the end; nothing throws.
#pragma once

#include <cstdint>

#include "TXTools/collections/ByteBuffer.h"

// Standard alphabet with padding, no line breaks. count 0 takes bytes as a
// zero-terminated text. False only when the output cannot grow.
bool Base64Encode(ByteBuffer& out, const void* bytes, uint32_t count);
// Decodes at most count characters; CR, LF and blanks are skipped, other
// foreign characters (and '=') stand for missing positions of their group.
// A zero byte or the end inside a group drops that group. Always true.
bool Base64Decode(ByteBuffer& out, const char* text, uint32_t count);

// Escapes every byte outside 33-60 and 62-126 (CR and LF included) and breaks
// lines softly once they hold more than 76 characters. False for a null or
// empty text.
bool QuotedPrintableEncode(ByteBuffer& out, const char* text);
// Decodes count bytes; "=\r\n" is a soft line break. Always true.
bool QuotedPrintableDecode(ByteBuffer& out, const char* text, uint32_t count);
// The same decoding with '%' as the escape character.
bool PercentDecode(ByteBuffer& out, const char* text, uint32_t count);

// A-Z fold to a-z; nothing else folds.
bool CharEqualNoCase(char a, char b);
// First ASCII case-insensitive occurrence of pattern in text, or null (also
// for a null text).
const char* StrIStr(const char* text, const char* pattern);
