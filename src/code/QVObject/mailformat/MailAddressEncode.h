// Outgoing addresses and header texts: an address list split into entries
// with the mail address proper located in each, display names and header
// texts that are not plain ASCII written as RFC 2047 "B" encoded words in
// the outgoing charset, long ASCII texts folded at blanks, and the chunked
// conversion from UTF-8 into the outgoing charset that all of it uses (a
// null converter means UTF-8). Plain functions over ByteBuffer; nothing throws.
#pragma once

#include <cstdint>

#include <unicode/ucnv.h>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HStringList.h"

// Error codes written to the error slots.
constexpr int32_t kMailEncodeFailed = 1;
constexpr int32_t kMailAddressSyntax = 3;

// The longest address proper accepted.
constexpr uint32_t kMaxAddressLength = 256;

// One entry of the list at *cursor: entry buffer = the entry text (first to
// last non-blank byte) with addressStart/addressEnd around the address
// proper; *cursor moves to the comma behind the entry or the end. False with
// error 3 for a syntax error (a CR or LF anywhere, empty entry, quote,
// comment or angle bracket left open), false without a code when the entry
// has no usable address proper (none, empty, or longer than 256).
bool ParseAddress(ByteBuffer& entry, const char** cursor, int32_t* error);
// The same scan, writing the entry in header form (display name as encoded
// words when it is not ASCII); the address positions follow the new text.
bool ParseAndEncodeAddress(ByteBuffer& entry, const char** cursor, UConverter* converter, const char* charset,
                           int32_t* error);
// Rewrites the entry into header form once (the encoded flag marks it).
bool EncodeAddressBuffer(ByteBuffer& entry, UConverter* converter, const char* charset, int32_t* error);
bool EncodeAddressList(ByteBuffer** list, uint32_t count, UConverter* converter, const char* charset,
                       int32_t* error);
// Replaces the header text by its header form: printable ASCII folded at
// blanks, anything else as encoded words. A null header slot gives error 3.
bool EncodeHeaderText(ByteBuffer* header, UConverter* converter, const char* charset, int32_t* error);
// Encodes the values of zero-separated "X-Name: value" entries, except the
// notify headers whose values travel as they are; an entry holding a CR or
// LF fails the whole with error 3.
bool EncodeExtraHeaders(ByteBuffer& headers, UConverter* converter, const char* charset, int32_t* error);
// True when the text holds a CR or LF: such a text must not be written into
// a header line as it is.
bool HasLineBreak(const char* text, uint32_t length);
// Converts the UTF-8 text at *cursor (remaining bytes in *remaining) into
// out (optional) in whole characters: all of it without a limit (limit < 0),
// else as much as gives at most limit bytes, a stateful encoding ending in
// its initial state. Cursor and remaining advance past what was converted.
// False when a character cannot be written in the charset.
bool ConvertChunk(UConverter* converter, ByteBuffer* out, int32_t limit, const char** cursor, uint32_t* remaining);
// Splits an address list into list: whole entries, or their address proper
// (each once with unique). The number added, or -1 when an entry has no
// address proper or memory runs out.
int32_t ParseAddressList(const char* text, HStringList& list, bool whole, bool unique);
