// Text escapes for the places a text is written into: HTML text and
// attributes, XML attributes, JavaScript strings, plain text shown as HTML,
// file names. All take UTF-8 text; the "out" forms replace out's contents.
#pragma once

#include "TXTools/strings/HBasicString.h"

// A JavaScript string literal that is also safe inside HTML and script
// blocks: backslash doubled, CR removed, LF as "\n", both quotes escaped,
// "<" as "\x3C" (no "<!--", "<script" or "</script" can change how the
// block ends), "/", ">" and "&" as "\u002f", "\u003e" and "\u0026", and
// the line and paragraph separators U+2028 and U+2029 (line ends to older
// engines) as "\u2028" and "\u2029".
void EscapeJavaScriptString(HBasicString<>& text);
// "&", "<", ">", '"' and "'" as character references.
void EscapeHtml(const HBasicString<>& text, HBasicString<>& out);
// '"', "&", "<", ">" and U+00A0 as references; the CR of a CR LF dropped.
void EscapeHtmlText(const HBasicString<>& text, HBasicString<>& out);
// The same for the page writers, where "&" and "'" are chosen by the flags.
constexpr unsigned kEscapeAmp = 1;
constexpr unsigned kEscapeApos = 2;
void EscapeHtmlText(const char* text, int length, unsigned flags, HBasicString<>& out);
// The same from position on into out, which holds kHtmlEscapePart bytes,
// until the text ends or out is nearly full (never within a character);
// position moves past the bytes escaped. The escaped length.
constexpr int kHtmlEscapePart = 4096;
int EscapeHtmlTextPart(const char* text, int length, int& position, unsigned flags, char* out);
// White space as numeric references (so attribute normalisation keeps it),
// '"', "&", "<" and ">" as references.
void EscapeXmlAttribute(HBasicString<>& text);
// Plain text for display: "&", "<", ">", blank and '"' as references, each
// line break (LF, optionally after CR) as "<BR>" and a line feed.
void TextToHtml(const HBasicString<>& text, HBasicString<>& out);
// The inside of a JSON string: backslash, '"' and "/" escaped, every control
// character as its short escape or "\u00XX" (JSON allows none raw).
void EscapeJsonText(const char* text, int length, HBasicString<>& out);
// Every blank and tab as "_".
void ReplaceBlanksWithUnderscore(HBasicString<>& text);
// Every ASCII control character (0x00-0x1F, 0x7F) as "_".
void SanitizeFileName(const HBasicString<>& text, HBasicString<>& out);
// A name longer than limit UTF-16 units cut to it, keeping the extension
// (the text after the last "." when that is not the last character) when the
// extension and its dot are shorter than limit; otherwise every "." removed
// and the result cut. Cuts never split a character.
void ShortenFileName(HBasicString<>& name, int limit);
// A file name safe inside a URL path, in place: control characters, "/" and
// "\" as "_", shortened to limit, then either percent-encoded whole with the
// last "%2E" back to "." (encode), or "%" and "#" escaped and "?" and '"'
// as "_".
void CleanFileName(HBasicString<>& text, bool encode, int limit);
