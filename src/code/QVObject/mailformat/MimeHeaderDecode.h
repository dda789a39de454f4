// Header texts of received mail turned into UTF-8: RFC 2047 encoded words in
// any charset, folded lines, raw ISO-2022-JP bytes (common in Japanese mail)
// and RFC 2231 parameters. Content never makes a decoder fail: text in an
// unknown charset passes through unconverted and malformed text is dropped,
// and both raise the caller's failure flag, which is only ever set.
// Everything here is a pure function over bytes.
#pragma once

#include <cstdint>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/charset/MailTransferEncoding.h"

// Appends the decoded text to out and terminates it. With drop, an encoded
// word still open at the end of the text is cut off (parameters of
// Content-Type and Content-Disposition). False only when memory fails.
bool DecodeHeaderText(ByteBuffer& out, bool drop, const char* text, uint32_t length, int32_t* failure);

// DecodeHeaderText with drop set for "Content-Type" and "Content-Disposition"
// (with or without the colon, ASCII case ignored).
bool DecodeHeaderValue(ByteBuffer& out, const char* headerName, const char* text, uint32_t length,
                       int32_t* failure);

// Appends bytes of charset converted to UTF-8. A missing or empty charset,
// UTF-8, US-ASCII and ASCII append the bytes unchanged; a charset without a
// converter appends them unchanged and sets *failure; malformed input sets
// *failure and appends what converted.
bool ConvertToUtf8(ByteBuffer& out, const char* charset, const char* bytes, uint32_t length, int32_t* failure);

// The ICU converter name of a mail charset name.
const char* GetIcuConverterName(const char* charset);

// The parameters of a header value (RFC 2231). Names are whole parameter
// names matched without regard to case, as RFC 2045 has them.
namespace MimeParameters {

// The limit on continuation segments of one parameter, so that a hostile
// header cannot make the segment walk quadratic.
constexpr int kMaxSegments = 256;

// Appends the value of name= (index < 0) or name*index= (extended: name*=
// or name*index*=): the first parameter of that whole name, at the start of
// the header value or behind a ';' outside double quotes, ASCII case
// ignored; a quoted value is read by ReadQuotedString; false when absent.
bool FindParameter(const char* headerValue, const char* name, int index, bool extended, ByteBuffer& out);
// Appends the content of the quoted string whose opening quote is at open,
// every quoted pair (a backslash and the character behind it) read as that
// character (RFC 5322), and sets *behind (when given) behind the closing
// quote, or to end when the string is not closed. False when memory fails.
bool ReadQuotedString(const char* open, const char* end, ByteBuffer& out, const char** behind);
// The plain value, or the joined plain continuations name*0=, name*1=, ...
bool GetParameterValue(const char* headerValue, const char* name, ByteBuffer& out);
// Splits charset'language'value (extended) and percent-decodes the value;
// false when an extended value lacks either apostrophe.
bool DecodeRfc2231Value(ByteBuffer& out, bool extended, HBasicString<0, char>& charset, const char* text,
                        uint32_t length);
// The extended value (name*= or name*0*=, name*1*=, ... with plain segments
// between) decoded and converted to UTF-8; false when absent or malformed.
bool DecodeExtendedParameter(const char* headerValue, const char* name, ByteBuffer& out, int32_t* failure);
// Whether the header value carries name in an extended form (name*= or
// name*0*=, ASCII case ignored).
bool HasExtendedForm(const char* headerValue, const char* name);
// The decoded value of a parameter of a raw header value: the extended form
// when present, else the plain value decoded as header text of headerName.
bool DecodeParameter(const char* headerName, const char* headerValue, const char* name, ByteBuffer& out,
                     int32_t* failure);

}  // namespace MimeParameters
