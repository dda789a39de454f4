// HScriptOutputSink: the page output through which every byte of a page
// reaches standard output. Text arrives as UTF-8; with a converter it is
// written in the response charset (through fixed buffers, in chunks, so a
// long page costs no allocation per chunk); with buffering on it collects
// in memory until flushed, optionally passing the XML character filter.
// Header lines are held until the blank line that ends their block and then
// written in one piece, so a process that dies in between leaves the web
// server no half block to send on as a body.
#pragma once

#include <cstdio>

#include <unicode/ucnv.h>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HPageOutput.h"

class HScriptOutputSink : public HPageOutput {
public:
    // Bytes go to stream (not owned).
    explicit HScriptOutputSink(FILE* stream = stdout) : m_stream(stream) {}

    void Write(const char* text, int length) override;
    // Flushes, then writes further bytes unbuffered and unconverted.
    void BeginBinaryOutput() override;
    // Unconverted, ahead of the held text: held until the bytes end the
    // header block (a blank line), or until body bytes or a flush follow.
    void WriteHead(const char* text, int length) override;

    // The converter of the response charset (not owned); null takes the
    // output slot's (OutputCharsets.h), and with that empty writes UTF-8.
    void SetConverter(UConverter* converter) { m_converter = converter; }
    // Switching buffering on flushes the stream first; reserve is a size hint.
    void SetBuffering(bool on, int reserve) override;
    bool IsBuffering() const { return m_buffering; }
    void SetXmlFilter(bool on) override { m_xmlFilter = on; }
    // Writes out and empties the buffer, then flushes the stream. With the
    // XML filter, malformed UTF-8 in the buffer throws HServerException 101
    // (the buffer stays, and later flushes write it unfiltered).
    void Flush() override;
    void DiscardBuffered() override { m_buffer.Truncate(0); }
    bool HasBuffered() const override { return !m_buffer.IsEmpty(); }
    const HBasicString<0, char>& GetContents() const { return m_buffer; }

private:
    void Emit(const char* bytes, int length);
    UConverter* Converter() const;
    void WriteConverted(UConverter* converter, const char* text, int length);
    // The held header bytes to the stream in one write.
    void WriteHeldHead();

    FILE* m_stream;
    UConverter* m_converter = nullptr;
    bool m_binary = false;
    bool m_buffering = false;
    bool m_xmlFilter = false;
    bool m_filterFailed = false;
    HBasicString<0, char> m_buffer;
    HBasicString<0, char> m_head;
};

// Keeps the characters XML allows (tab, LF, U+0020-U+D7FF, U+E000-U+FFFD,
// U+10000-U+10FFFF; a leading byte-order mark skipped) and drops the rest,
// CR among them. False, with out empty, for malformed UTF-8.
bool FilterXmlChars(const char* bytes, int length, HBasicString<0, char>& out);
