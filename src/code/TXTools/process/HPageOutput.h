// HPageOutput: where the foundation's printers write page text. The page
// layer installs its own output (character-set conversion, response
// buffering); until it does, text goes straight to standard output.
#pragma once

class HPageOutput {
public:
    virtual ~HPageOutput() = default;
    // Writes length bytes of UTF-8 text to the page.
    virtual void Write(const char* text, int length) = 0;
    // Writes out and flushes the text collected so far and switches
    // buffering and conversion off, so that bytes the caller then writes to
    // standard output follow the page text unchanged and in order. An
    // output that neither buffers nor converts has nothing to do.
    virtual void BeginBinaryOutput() {}
    // Writes header bytes unconverted and ahead of any page text the output
    // holds back, so a page may still add header lines after writing text.
    virtual void WriteHead(const char* text, int length) { Write(text, length); }
    // Holding page text back: switching it on flushes standard output first;
    // reserve is a size hint for the held text.
    virtual void SetBuffering(bool, int) {}
    // Writes out the held text, then flushes standard output.
    virtual void Flush();
    // Drops the held text unwritten.
    virtual void DiscardBuffered() {}
    virtual bool HasBuffered() const { return false; }
    // Held text keeps only the characters XML allows when it is written.
    virtual void SetXmlFilter(bool) {}
};

// The page output of the process.
HPageOutput& GetPageOutput();
// Installs the page output; null restores standard output. The output is
// not owned and must outlive its use.
void SetPageOutput(HPageOutput* output);
