// Single code points of UTF-8 text and numeric character references: decoding
// and encoding one UTF-8 sequence, writing a text as hexadecimal references
// ("&#x%X;") and reading one reference. The decoder is deliberately lenient
// (as computed, no checks of continuation bytes) but never reads past the
// text's terminating zero.
#pragma once

#include "TXTools/strings/HBasicString.h"

// The code point of the sequence at p and its byte count (stored when length
// is not null). 0xFFFFFFFF for a null pointer (length 0), for a byte that
// starts no sequence (length as its leading 1-bits say), and for a sequence
// that the terminating zero cuts short (length up to that zero).
unsigned DecodeUTF8Char(const char* p, unsigned* length);

// Writes the UTF-8 bytes of codePoint and a zero byte into buffer (at least 5
// bytes); returns the byte count, or 0 with an empty buffer above 0x10FFFF.
// Surrogate values are encoded like any other value.
int EncodeUTF8Char(unsigned codePoint, char* buffer);

// out = every code point of the text (after a leading byte-order mark) as
// "&#x%X;"; false with an empty out for a null or empty text, a length of 0,
// or a sequence that decodes as 0 or fails. length only sizes out.
bool EncodeCharRefs(const char* text, int length, HBasicString<>& out);

// Decodes the reference ("&#65;", "&#x41;", the ';' optional) at the start of
// text into out; returns the bytes it occupies, 0 (out empty) when text does
// not begin with one or its value is above 0x10FFFF. A body that is no number
// of its base counts as consumed with an empty out.
int DecodeCharRefs(const char* text, HBasicString<>& out);
