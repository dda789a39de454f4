// Notes on this folder (QVObject/mailformat):
//
// What this folder holds: MIME entities, header decoding, addresses, mail
// dates, header blocks, the text buffer, mbox, vCard, vCalendar, the script
// objects of mail parts, the saved-mail writer (`HMimeMailWriter`: UTF-8 in,
// ISO-2022-JP out, or UTF-8 where JIS X 0208 lacks a character; never
// dot-stuffed).
//
// MimeEntity: the reader of one Internet message or body part (RFC 5322 with
// MIME). It holds the raw text and answers header values (raw or decoded),
// parameters, the decoded body and the child parts of a multipart, each again
// an entity, parsed once on first request. Like the rest of the mail client
// it is a plain record with Init and Free; nothing throws, and failures are
// return values with a code in error. The text is never modified, except
// that a text with any line ended by a bare LF (mail saved by Unix programs,
// or put together from pieces of both kinds), or one whose lines all end in
// a CR alone, is held in its CRLF form, so that it is read exactly like mail
// off the wire.
#pragma once

#include <cstdint>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/charset/MailTransferEncoding.h"

struct MimeEntity {
    // Bounds for hostile input: a multipart with more parts, or nested
    // deeper while its delimiters are searched, is read only that far.
    static constexpr uint32_t kMaxParts = 1000;
    static constexpr int kMaxNesting = 10;
    static constexpr uint32_t kMaxPreview = 512;

    const char* text;        // start of the entity's text inside buffer
    char* preview;           // owned (malloc), zero-terminated; null without preview
    uint32_t previewLength;
    char* buffer;            // owned (malloc) storage the text lies in
    uint32_t length;         // bytes of text
    uint32_t headerLength;   // offset of the body; 0 without a header block
    int32_t localCode;       // the creator's value, handed to child parts
    char* boundary;          // owned "--" + boundary, set when parts are parsed
    MimeEntity** parts;      // owned children
    uint32_t partCount;
    int32_t partsParsed;     // 1 once GetParts has looked for parts
    int32_t error;           // 0, 1 memory, 2 no text
    HBasicString<0, char> detectedCharset;
    int32_t conversionFailure;  // set, never reset

    void Init();
    void Free();
    // Copies length bytes (0: up to the zero byte). False, error 1, without memory.
    bool SetText(const char* text, uint32_t length, int32_t localCode);
    // Takes ownership of a malloc'ed text and uses length bytes from start
    // (length 0: to its zero byte); the byte behind them becomes a zero.
    // A text with other line ends than CR LF is replaced by its CRLF copy.
    bool AdoptText(char* heapText, uint32_t start, uint32_t length, int32_t localCode);
    // Keeps a copy of at most 512 bytes; false for null bytes.
    bool SetPreview(const char* bytes, uint32_t length);
    const char* GetBodyStart() const;
    bool AppendRawText(ByteBuffer& out) const;

    // The value of the header name (colon optional), found case-insensitively
    // at a line start inside the header block; with position, the search
    // starts there and position moves to the value, so repeated calls walk
    // repeated headers. Raw keeps folding; GetHeader decodes.
    bool GetRawHeader(const char* name, ByteBuffer& out, uint32_t* position);
    bool GetHeader(const char* name, ByteBuffer& out, uint32_t* position);
    // The body with its transfer encoding undone and, with convert, converted
    // to UTF-8 from charset, else the declared charset, else a detected one.
    bool GetBody(ByteBuffer& out, bool convert, const char* charset);
    // Child parts of a multipart entity (0 for any other).
    uint32_t GetParts();
    bool GetPart(uint32_t index, MimeEntity** out);

    // A decoded parameter of a header (RFC 2231 and RFC 2047).
    bool GetHeaderParameter(const char* header, const char* name, ByteBuffer& out, uint32_t* position);
    // The plain parameter value, undecoded.
    bool GetParameterRaw(const char* header, const char* name, ByteBuffer& out, uint32_t* position);
    bool DecodeText(ByteBuffer& out, bool drop, const char* bytes, uint32_t length);

private:
    // AdoptText; inCrLfForm skips looking at the line ends (a part's range
    // of a text already held in CRLF form).
    void HoldText(char* heapText, uint32_t start, uint32_t length, int32_t localCode, bool inCrLfForm);
    void FreeParts();
    bool ReadBoundary();
    void ParseParts();
    bool AddPart(const char* begin, const char* end);
};

// The length of the header block of a text as the entity reads it, up to
// and with its blank line, in the text's own line ends (the CRLF form has
// the same lines); the length of the first line end when the text begins
// with one, 0 without a blank line.
uint32_t HeaderBlockLength(const char* bytes, uint32_t length);

// Parses a message held in memory and walks every part down to the nesting
// bound, reading headers, parameters and bodies the way the mail views do:
// the one entry point for checking the reader against arbitrary bytes.
void ReadWholeMessage(const char* bytes, uint32_t length);
