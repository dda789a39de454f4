// HDBCSVReader: reads an uploaded CSV file row by row into its own string
// list, in the file's character set, and remembers the byte position after
// each row so that a reader opened again continues there. A field in double
// quotes may hold commas, doubled quotes and line breaks (LF, CR and CR LF
// alike stay in the field); outside quotes CR, LF or CR LF ends the row.
// With the ";NCR" option numeric character references of non-ASCII
// characters are decoded and "&#010;" becomes a line feed.
//
// HDBCSVRows and HDBCSVRow are the script view of such a file: a collection
// whose iteration starts again at the first row every time, and the current
// row as a vector of field texts.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/charset/HUcnvFileReader.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HDBCSVReader : public HStringList {
public:
    HDBCSVReader() = default;
    HDBCSVReader(const char* path, const char* charsetOption);
    ~HDBCSVReader() override;

    // "name;NCR": the part before the first ';' names the character set
    // (empty: UTF-8); ";NCR" anywhere, in any letter case, decodes
    // references. An open reader goes on in the new character set.
    void SetCharset(const char* option);
    // False when already open or the file cannot be opened (the resume
    // position is then dropped). Opens at the held resume position.
    bool Open(const char* path);
    // Makes the next row current; true also when one is current already.
    // False when closed or at the end of the file.
    bool FetchRow();
    // The next FetchRow reads a new row.
    void ReleaseRow() { m_rowCurrent = false; }
    void Close();

    bool IsOpen() const { return m_open; }
    // The byte position just after the current row.
    int64_t GetRowPosition() const { return m_rowPosition; }

private:
    void Attach();
    void Emit(std::u32string& field);
    // The next code point, -1 at the end.
    int32_t Next() { return m_chars.GetChar(); }
    void Unget(int32_t c)
    {
        if (c >= 0)
            m_chars.UngetChar(c);
    }

    HFile m_file;
    HUcnvFileReader m_chars;
    std::string m_converter = "UTF-8";
    bool m_ncr = false;
    bool m_open = false;
    bool m_rowCurrent = false;
    int64_t m_size = 0;
    int64_t m_rowPosition = 0;
};

class HDBCSVRow : public HObject, public HVector, public HVectorIterator {
public:
    explicit HDBCSVRow(HStringList& fields) : m_fields(fields) {}

    void* GetInterface(int kind) override;
    int32_t GetCount() override { return m_fields.GetCount(); }
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // HInvalidArgumentException past the last field.
    const HValue* GetNext() override;

private:
    HStringList& m_fields;
    HStringList::Node* m_position = nullptr;
    HValue m_value;
};

class HDBCSVRows : public HObject, public HCollection, public HIterator {
public:
    HDBCSVRows() : m_row(m_reader) {}

    void* GetInterface(int kind) override;
    void SetFile(const char* path, const char* charsetOption);
    // Starts at the first row of the file.
    HIterator* GetIterator() override;
    int HasNext() override;
    // The one row object, showing the row just fetched.
    HObject* GetNext() override;

private:
    std::string m_path;
    HDBCSVReader m_reader;
    HDBCSVRow m_row;
};
