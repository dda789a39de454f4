// HDraftCSVFile: the reader of an uploaded CSV file waiting in the file area,
// the root object "CSVFile" of the page scripts. A page sets "FileName",
// "Encoding" and "Sort" and walks it as a collection (kind 5) to preview
// the rows; the imports read the same object row by row. Records are parsed
// by HCSVReader, which also converts the character set; this adds the
// line ends inside fields, the column map of the import form and a row
// object reused for every row. The reader reads whole records only: a row
// with more fields than the map covers keeps its extra fields apart
// (HDraftCSVRow::GetExtraCells) for the caller to report, instead of
// ending the walk.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/HDraftCSVRow.h"
#include "TXTools/formats/HCSVReader.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HProperties;

class HDraftCSVFile : public HObject, public HCollection, public HIterator {
public:
    // parameters: the request parameters that the column map is read from.
    explicit HDraftCSVFile(const HProperties* parameters = nullptr) : m_parameters(parameters) {}

    // Kind 5 answers the collection; every other kind null.
    void* GetInterface(int kind) override;
    // "FileName" (relative to the file area), "Sort" (not 0: the request's
    // column map places the fields) and "Encoding" (a character set, with
    // ";NCR" also numeric character references; an open file is read on in
    // the new set), compared ignoring ASCII case; other names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

    // Begin: opens "FileName" below the file area afresh and, with "Sort",
    // reads the column map (HQVException 14010, see HCsvColumnMap).
    // HServerException 10302 for a file that does not open or a name that
    // leads out of the file area.
    HIterator* GetIterator() override;
    // Reads the next row when none is waiting; false at the end of the file
    // (which closes it), after a syntax error, or with no file open.
    int HasNext() override;
    // The row read, the same object for every row; HInvalidArgumentException
    // when none is waiting.
    HObject* GetNext() override;

    // The C++ side. "Encoding" as SetProperty takes it.
    void SetEncoding(const char* encoding);
    // Opens the file at path (false, with the cause in error, when it does
    // not open) for reading in file order, without a column map.
    bool Open(const char* path, HFileException* error);
    void Close();
    // The next row into GetRow(); false as HasNext.
    bool ReadRow();
    HDraftCSVRow& GetRow() { return m_row; }
    // The last ReadRow stopped on a record that does not parse (a quote
    // inside a quoted field not doubled) before the end of the file.
    bool HasSyntaxError() const { return m_syntaxError; }
    bool IsOpen() const { return m_open; }
    // Fields keep their line ends as the file holds them (the older imports
    // by path store them so).
    void KeepLineEnds() { m_keepLineEnds = true; }

private:
    void ApplyEncoding();
    // A field as the row keeps it: line ends as line feeds, "&#010;" as a
    // line feed when references are decoded.
    std::string NormalizeField(const HBasicString<>& field) const;

    HCSVReader m_reader;
    HBasicString<> m_fileName;
    HBasicString<> m_encoding;
    int32_t m_sort = 0;
    bool m_charRefs = false;
    bool m_keepLineEnds = false;
    bool m_open = false;
    bool m_pending = false;
    bool m_syntaxError = false;
    int64_t m_size = 0;
    const HProperties* m_parameters = nullptr;
    HCsvColumnMap m_map;
    HDraftCSVRow m_row;
};
