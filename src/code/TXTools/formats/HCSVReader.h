// Reading comma-separated records from a file in a given character set,
// forwards and, for viewers that show the newest record first, backwards.
// The parsers work on a byte iterator and leave it on the byte that ended
// what they read (a line end or ","), so a position handed out after one
// record is where reading the next one, in either direction, starts.
#pragma once

#include <cstdint>
#include <unicode/ucnv.h>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/HFileIterator.h"
#include "TXTools/strings/HStringList.h"

class HCSVReader {
public:
    using HByteIterator = HBasicInputIterator<unsigned char>;
    using HByteString = HBasicString<0, char>;

    // Results of the field readers.
    enum FieldResult {
        FieldEnded = 0,    // at "," or at the end of the data
        RecordEnded = 1,   // at a line end
        NoField = -1,      // no data, or a syntax error
    };
    // Fields read of one record; the rest of a longer one is skipped.
    static constexpr int kMaxFields = 10240;

    HCSVReader() = default;
    // Opens the file; a failed open throws the HFileException it reported.
    HCSVReader(const char* path, int openMode);
    HCSVReader(const HCSVReader&) = delete;
    HCSVReader& operator=(const HCSVReader&) = delete;
    virtual ~HCSVReader();

    // Closes any open file, opens path and stands at its start.
    bool Open(const char* path, int openMode, HFileException* error = nullptr);
    void Close();
    // Moves to offset from the start (0), the current position (1) or the
    // end (2) and returns the new position; 0 when no file is open. At the
    // end the reader stands behind the last byte, ready to read backwards.
    int64_t Seek(int64_t offset, int origin);
    // Fields are decoded from this charset (UTF-8 until set). A ";NCR"
    // suffix (any letter case) also decodes numeric character references.
    void SetEncoding(const char* name);

    // The record readers below, on this reader's file and encoding.
    bool ReadCSVRecord(HStringList* fields);
    bool ReadCSVRecordFromIterator(HStringList* fields);
    // Where reading stopped: the byte that ended the last record read (-1
    // before the first byte, the length at the end).
    int64_t GetPosition() { return m_iterator.GetPosition(); }

    // Reads the record that starts at the iterator (at the start of the
    // data, or on the line end before it; from anywhere else the rest of
    // the current record is skipped first). At the start of UTF-8 data (no
    // converter, or a UTF-8 one) a byte-order mark is passed over. Each field becomes one UTF-8
    // string of the list (null skips the record). False at the end of the
    // data and on a syntax error; after a syntax error the iterator stands on
    // the offending quote, so it is neither at the end nor before the start.
    static bool ReadCSVRecord(HByteIterator& it, UConverter* converter, bool charRefs, HStringList* fields);
    // One field, converted to UTF-8, or its raw bytes; a FieldResult.
    static int ReadCSVField(HByteIterator& it, UConverter* converter, bool charRefs, HBasicString<>* field);
    static int ReadRawCSVField(HByteIterator& it, HByteString* field);

    // The same backwards: the record that ends at the line end the iterator
    // stands on (from the end of the data, or from inside a record, the
    // partial record is skipped first), fields still in file order. The
    // iterator is then left on the line end before the record, or before the
    // first byte. False at the start and on a syntax error, which leaves the
    // iterator on the offending quote.
    static bool ReadCSVRecordFromIterator(HByteIterator& it, UConverter* converter, bool charRefs,
                                          HStringList* fields);
    static int ReadCSVFieldFromIterator(HByteIterator& it, UConverter* converter, bool charRefs,
                                        HBasicString<>* field);
    static int ReadRawCSVFieldFromIterator(HByteIterator& it, HByteString* field);

private:
    // The forward field reader; stepOver says whether the iterator stands on
    // what ended the previous field, which it cannot tell by itself at the
    // first byte of the data.
    static int ReadRawField(HByteIterator& it, HByteString* field, bool stepOver);
    static int ReadField(HByteIterator& it, UConverter* converter, bool charRefs, HBasicString<>* field,
                         bool stepOver);
    static void ConvertField(const HByteString& raw, UConverter* converter, bool charRefs, HBasicString<>& field);

    HFile m_file;
    HFileIterator m_iterator;
    UConverter* m_converter = nullptr;
    bool m_charRefs = false;
};
