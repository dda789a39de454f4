// Writing comma-separated records: every non-empty field is written quoted
// with its quotes doubled, an empty one as nothing, records end with CR LF.
// Text is written as given (UTF-8); converting it is the caller's business.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringList.h"

// Doubles every quote of a non-empty text and puts it between quotes; an
// empty text stays empty.
void QuoteCSVField(HBasicString<>& text);

class HCSVWriter {
public:
    HCSVWriter() = default;
    // Opens the file; a failed open throws the HFileException it reported.
    HCSVWriter(const char* path, int openMode);
    HCSVWriter(const HCSVWriter&) = delete;
    HCSVWriter& operator=(const HCSVWriter&) = delete;
    virtual ~HCSVWriter() = default;

    // Closes any open file, then opens path.
    bool Open(const char* path, int openMode, HFileException* error = nullptr);
    void Close();

    // Starts a record that EndLine ends.
    void BeginLine();
    // Writes one quoted field, after a "," unless it is the record's first.
    void WriteField(const char* text);
    // Ends a record started by BeginLine with CR LF (and flushes the file to
    // disk when asked); without BeginLine it does nothing.
    void EndLine(bool flush);
    // Writes a whole record, CR LF included, apart from BeginLine/EndLine.
    void WriteRecord(const HStringList& fields);
    // Quotes text in place and writes it when it is not empty.
    void WriteQuoted(HBasicString<>& text);

private:
    HFile m_file;
    int m_recordOpen = 0;
    int m_fieldCount = 0;
    HBasicString<> m_field;
};
