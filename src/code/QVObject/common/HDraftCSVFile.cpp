// The CSV draft file reader (see HDraftCSVFile.h).
#include "QVObject/common/HDraftCSVFile.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Thrown by GetIterator both when no path can be formed from the file name and when the file does
// not open.
constexpr int kNoFile = 10302;

} // namespace

void* HDraftCSVFile::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

// "FileName" and "Sort" are only noted and take effect at the next GetIterator; "Encoding" reaches
// the reader at once.
int HDraftCSVFile::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "FileName") == 0) {
        m_fileName = value.GetString();
    } else if (StrICmp(name, "Sort") == 0) {
        m_sort = value.GetInt();
    } else if (StrICmp(name, "Encoding") == 0) {
        SetEncoding(value.GetString());
    } else {
        return 0;
    }
    return 1;
}

void HDraftCSVFile::ApplyEncoding()
{
    // The mark may stand anywhere in the encoding text and in any case. It is not cut off: the
    // reader gets the whole text.
    m_charRefs = StrStrNoCase(m_encoding.GetText(), ";NCR") != nullptr;
    m_reader.SetEncoding(m_encoding.IsEmpty() ? nullptr : m_encoding.GetText());
}

// Every call starts over from the first row: the file is closed and opened again, and a row read
// ahead is dropped.
HIterator* HDraftCSVFile::GetIterator()
{
    Close();
    HBasicString<> path;
    if (!AppendFilePathName(path, m_fileName.GetText()))
        HTHROW(HServerException, kNoFile);
    if (m_sort) {
        static const HProperties kNone;
        m_map = HCsvColumnMap::FromParameters(m_parameters ? *m_parameters : kNone);
    }
    if (!Open(path.GetText(), nullptr))
        HTHROW(HServerException, kNoFile);
    // Has to come after Open, which resets the row's column map to none. The row gets the address
    // of m_map, so the map must stay in place during the walk.
    m_row.SetColumnMap(m_sort ? &m_map : nullptr);
    return this;
}

void HDraftCSVFile::SetEncoding(const char* encoding)
{
    m_encoding = encoding ? encoding : "";
    ApplyEncoding();
}

bool HDraftCSVFile::Open(const char* path, HFileException* error)
{
    Close();
    if (!m_reader.Open(path, HFile::OpenRead | HFile::ShareDenyNone | HFile::TypeBinary, error))
        return false;
    // The size is taken by seeking to the end and back; ReadRow needs it to tell the end of the
    // file from a broken record.
    m_size = m_reader.Seek(0, 2);
    m_reader.Seek(0, 0);
    m_open = true;
    m_row.SetColumnMap(nullptr);
    return true;
}

void HDraftCSVFile::Close()
{
    m_reader.Close();
    m_open = false;
    m_pending = false;
    m_syntaxError = false;
}

bool HDraftCSVFile::ReadRow()
{
    if (!m_open)
        return false;
    HStringList fields;
    if (!m_reader.ReadCSVRecord(&fields)) {
        // The position must be read before Close. With a size of 100, a failed read that stops at
        // 60 is a syntax error, one that stops at 100 is the normal end.
        const bool syntaxError = m_reader.GetPosition() < m_size;
        Close();
        // Set after Close, which clears the flag.
        m_syntaxError = syntaxError;
        return false;
    }
    m_row.StartRow();
    for (auto* position = fields.GetHeadPosition(); position;)
        m_row.AddField(NormalizeField(fields.GetNext(position)));
    return true;
}

int HDraftCSVFile::HasNext()
{
    // A row already read ahead is kept, so repeated calls skip nothing. After the last row the
    // file is closed and further calls answer 0 without reading.
    if (!m_pending)
        m_pending = ReadRow();
    return m_pending;
}

HObject* HDraftCSVFile::GetNext()
{
    // HasNext does the reading, so it must be called before each GetNext. The same row object is
    // returned every time, and the next HasNext that reads a row refills it.
    if (!m_pending)
        HTHROW(HInvalidArgumentException);
    m_pending = false;
    return &m_row;
}

std::string HDraftCSVFile::NormalizeField(const HBasicString<>& field) const
{
    std::string text(field.GetText(), static_cast<size_t>(field.GetLength()));
    // Returns before the character references are looked at, so these stay as written too.
    if (m_keepLineEnds)
        return text;
    static const std::string kLineFeedRef = "&#010;";
    std::string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A pair counts as one line end: "a\r\nb" becomes "a\nb", and a lone "\r" also becomes
            // "\n".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            normalized += '\n';
        } else if (m_charRefs && c == '&' && text.compare(i, kLineFeedRef.size(), kLineFeedRef) == 0) {
            normalized += '\n';
            // The reference has 6 characters; 5 are skipped here and the loop's own step takes the
            // sixth. In "a&#010;b" the index goes from 1 to 6, then to 7, the "b".
            i += kLineFeedRef.size() - 1;
        } else {
            normalized += c;
        }
    }
    return normalized;
}
