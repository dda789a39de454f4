// HCSVWriter: each field or record is built in a string and handed to the
// file in one write, since HFile writes straight to its descriptor.
#include "TXTools/formats/HCSVWriter.h"

void QuoteCSVField(HBasicString<>& text)
{
    if (text.IsEmpty())
        return;
    text.Replace("\"", "\"\"");
    text.Insert(0, "\"", 1);
    text.Append("\"", 1);
}

HCSVWriter::HCSVWriter(const char* path, int openMode)
{
    HFileException error;
    if (!Open(path, openMode, &error))
        throw error;
}

bool HCSVWriter::Open(const char* path, int openMode, HFileException* error)
{
    Close();
    return m_file.Open(path, openMode, error);
}

void HCSVWriter::Close()
{
    if (m_file.IsOpen())
        m_file.Close();
    m_recordOpen = 0;
    m_fieldCount = 0;
}

void HCSVWriter::BeginLine()
{
    m_recordOpen = 1;
    m_fieldCount = 0;
}

void HCSVWriter::WriteField(const char* text)
{
    m_field.Assign(text, -1);
    QuoteCSVField(m_field);
    if (m_fieldCount > 0)
        m_field.Insert(0, ",", 1);
    if (!m_field.IsEmpty())
        m_file.Write(m_field.GetText(), m_field.GetLength());
    ++m_fieldCount;
}

void HCSVWriter::EndLine(bool flush)
{
    if (!m_recordOpen)
        return;
    m_file.Write("\r\n", 2);
    m_recordOpen = 0;
    m_fieldCount = 0;
    if (flush)
        m_file.Flush();
}

void HCSVWriter::WriteRecord(const HStringList& fields)
{
    HBasicString<> line, field;
    for (auto* position = fields.GetHeadPosition(); position;) {
        if (position != fields.GetHeadPosition())
            line.Append(",", 1);
        field = fields.GetNext(position);
        QuoteCSVField(field);
        line.Append(field);
    }
    line.Append("\r\n", 2);
    m_file.Write(line.GetText(), line.GetLength());
}

void HCSVWriter::WriteQuoted(HBasicString<>& text)
{
    QuoteCSVField(text);
    if (!text.IsEmpty())
        m_file.Write(text.GetText(), text.GetLength());
}
