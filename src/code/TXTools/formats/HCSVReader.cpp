// HCSVReader: the file, its encoding, and the conversion of every field to
// UTF-8. The reader owns its converter, so readers of different charsets
// never share state.
#include "TXTools/formats/HCSVReader.h"

#include <cstring>

#include "TXTools/charset/CharRefsInPlace.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/strings/ZeroTerminatedText.h"

HCSVReader::HCSVReader(const char* path, int openMode)
{
    HFileException error;
    if (!Open(path, openMode, &error))
        throw error;
}

HCSVReader::~HCSVReader()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool HCSVReader::Open(const char* path, int openMode, HFileException* error)
{
    Close();
    if (!m_file.Open(path, openMode, error))
        return false;
    m_iterator.Attach(&m_file);
    return true;
}

void HCSVReader::Close()
{
    if (!m_file.IsOpen())
        return;
    m_file.Close();
    m_iterator.Attach(nullptr);
}

int64_t HCSVReader::Seek(int64_t offset, int origin)
{
    if (!m_file.IsOpen())
        return 0;
    const int64_t position = m_file.Seek(offset, origin);
    m_iterator.Attach(&m_file);
    return position;
}

void HCSVReader::SetEncoding(const char* name)
{
    m_charRefs = name && StrStrNoCase(name, ";NCR");
    HBasicString<> charset(name, -1);
    if (const char* suffix = std::strchr(charset.GetText(), ';'))
        charset.Truncate(int(suffix - charset.GetText()));
    if (m_converter)
        ucnv_close(m_converter);
    m_converter = nullptr;
    const char* converterName = GetConverterName(name ? charset.GetText() : nullptr);
    if (converterName && *converterName)
        m_converter = OpenConverter(converterName);
}

bool HCSVReader::ReadCSVRecord(HStringList* fields)
{
    return ReadCSVRecord(m_iterator, m_converter, m_charRefs, fields);
}

bool HCSVReader::ReadCSVRecordFromIterator(HStringList* fields)
{
    return ReadCSVRecordFromIterator(m_iterator, m_converter, m_charRefs, fields);
}

void HCSVReader::ConvertField(const HByteString& raw, UConverter* converter, bool charRefs, HBasicString<>& field)
{
    if (converter) {
        field.Decode(converter, raw);
    } else {
        field.Assign(raw.GetText(), raw.GetLength());
        field.RepairUTF8();
    }
    if (charRefs)
        DecodeCharRefsInPlace(field, false);
}
