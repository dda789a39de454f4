// Loading and saving ini files and keeping their table of sections. A file
// is written whole into a temporary file beside it, synced and renamed over
// the old one, so a crash or a full disk never leaves a truncated file.
#include "TXTools/files/HConfigFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "TXTools/files/HFile.h"
#include "TXTools/files/HStdioFile.h"
#include "TXTools/values/HValue.h"
#include "TXTools/collections/HashTableGrowth.h"
#include "TXTools/process/SystemError.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr char kCodingComment[] = "coding: utf-8";

std::unique_ptr<HConfigSection> NewSection(const char* name)
{
    HConfigSection* section = new (std::nothrow) HConfigSection(name);
    if (!section)
        HTHROW(HBadAllocException);
    return std::unique_ptr<HConfigSection>(section);
}

// The last system error as Save's result: its cause in error, else thrown
// when throwing is asked for; 0.
int FailSave(HFileException* error, bool throwWithoutError)
{
    const int cause = GetLastErrorFileCause();
    if (error)
        error->SetCause(cause);
    else if (throwWithoutError)
        HTHROW(HFileException, cause);
    return 0;
}

// A key or string value is written on one line and read back by the entry
// syntax, which has no empty key and whose lines end at a line feed: such a
// text would come back changed or not at all, so it is refused before the
// file is touched. A carriage return alone ends no line; it reads back as
// written (quoted where it would be trimmed), as it was read.
void RequireWritable(const char* text, bool isKey)
{
    if (std::strchr(text, '\n') || (isKey && !*text))
        HTHROW(HInvalidArgumentException);
}

}  // namespace

HConfigFile::HConfigFile(const char* path)
{
    HFileException error;
    if (!Load(path, &error))
        throw error;
}

HConfigFile::~HConfigFile()
{
    RemoveAll();
}

int HConfigFile::Load(const char* path, HFileException* error)
{
    RemoveAll();
    m_path.Assign(path, -1);
    HStdioFile file;
    HFileException failure;
    if (!file.Open(path, HFile::OpenRead | HFile::TypeBinary, &failure)) {
        if (error)
            *error = failure;
        return 0;
    }
    try {
        ReadSections(file);
        file.Close();
    } catch (const HFileException& readFailure) {
        if (error)
            *error = readFailure;
        return 0;
    }
    return 1;
}

void HConfigFile::ReadSections(HStdioFile& file)
{
    const bool utf8 = ReadCodingComment(file);
    std::unique_ptr<HConfigSection> open;
    HBasicString<> line, key, value;
    while (ReadConfigLine(file, utf8, line)) {
        line.TrimLeft();
        if (line.GetText()[0] == ';')
            continue;
        line.TrimRight();
        const int length = line.GetLength();
        if (length == 0)
            continue;
        const char* text = line.GetText();
        if (length >= 2 && text[0] == '[' && text[length - 1] == ']') {
            if (open)
                StoreSection(open);
            open = NewSection(HBasicString<>(text + 1, length - 2));
        } else if (open && ParseEntry(text, key, value)) {
            (*open)[key].Parse(value.GetText(), value.GetLength());
            GrowHashTable(*open);
        }
    }
    if (open)
        StoreSection(open);
}

void HConfigFile::StoreSection(std::unique_ptr<HConfigSection>& section)
{
    if (HHashMapStringToPtr::Node* node = m_sections.FindNode(section->GetName())) {
        delete SectionAt(m_sections.GetValueAt(node));
        m_sections.GetValueAt(node) = section.release();
    } else {
        m_sections[section->GetName()] = section.get();
        section.release();
        GrowHashTable(m_sections);
    }
}

bool HConfigFile::ReadCodingComment(HStdioFile& file)
{
    return file.HasHeaderComment(";", kCodingComment);
}

bool HConfigFile::ReadConfigLine(HStdioFile& file, bool utf8, HBasicString<>& line)
{
    if (utf8)
        return file.ReadString(line, false);
    HBasicString<0, char> bytes;
    if (!file.ReadString(bytes, false))
        return false;
    line.DecodeShiftJIS(bytes);
    return true;
}

int HConfigFile::Save(const char* path, HFileException* error)
{
    const char* target = path ? path : m_path.GetText();
    HBasicString<> text;
    WriteText(text);
    // The target is opened for writing first, so that a file that may not be
    // written (read-only, held exclusively elsewhere) is refused, not
    // replaced behind the back of whoever holds it.
    HFile probe;
    HFileException failure;
    if (!probe.Open(target, HFile::OpenWrite | HFile::TypeBinary, &failure) &&
        failure.GetCause() != HFileException::fileNotFound) {
        if (error)
            *error = failure;
        return 0;
    }
    probe.Close();
    // Failing to open the file is reported; failing to write it is thrown
    // unless there is an error object to take it.
    ReplacingFile replacement;
    if (replacement.Create(target) != 0)
        return FailSave(error, false);
    if (replacement.Write(text.GetText(), text.GetLength()) != 0 || replacement.KeepTargetMode() != 0 ||
        replacement.Commit() != 0)
        return FailSave(error, true);
    return 1;
}

void HConfigFile::WriteText(HBasicString<>& text) const
{
    text.Format(";%s\r\n", kCodingComment);
    HBasicString<> quoted;
    for (auto* position = m_sections.GetStartPosition(); position;) {
        const HConfigSection& section = *SectionAt(m_sections.GetNextValue(position));
        text.Append("[", 1);
        text.Append(section.GetName());
        text.Append("]\r\n", 3);
        for (auto* entry = section.GetStartPosition(); entry; section.GetNextPosition(entry)) {
            RequireWritable(section.GetKeyAt(entry), true);
            QuoteText(section.GetKeyAt(entry), quoted);
            text.Append(quoted);
            text.Append("=", 1);
            const HValue& value = section.GetValueAt(entry);
            if (value.GetTag() == HValue::kString) {
                RequireWritable(value.GetString(), false);
                QuoteText(value.GetString(), quoted);
                text.Append(quoted);
            } else {
                text.Append(value.GetString(), -1);
            }
            text.Append("\r\n", 2);
        }
        text.Append("\r\n", 2);
    }
}

void HConfigFile::RemoveAll()
{
    for (auto* position = m_sections.GetStartPosition(); position;)
        delete SectionAt(m_sections.GetNextValue(position));
    m_sections.RemoveAll();
}

bool HConfigFile::HasSection(const char* name) const
{
    return m_sections.FindNode(name) != nullptr;
}

HConfigSection& HConfigFile::GetSection(const char* name)
{
    return GetSection(name, false);
}

HConfigSection& HConfigFile::GetSection(const char* name, bool create)
{
    if (!name || !*name)
        HTHROW(HInvalidArgumentException);
    if (HHashMapStringToPtr::Node* node = m_sections.FindNode(name))
        return *SectionAt(m_sections.GetValueAt(node));
    if (!create)
        HTHROW(HNotFoundException);
    if (std::strchr(name, '\n'))
        HTHROW(HInvalidArgumentException);
    std::unique_ptr<HConfigSection> section = NewSection(name);
    m_sections[name] = section.get();
    GrowHashTable(m_sections);
    return *section.release();
}

void HConfigFile::RemoveSection(const char* name)
{
    if (HHashMapStringToPtr::Node* node = m_sections.FindNode(name)) {
        delete SectionAt(m_sections.GetValueAt(node));
        m_sections.RemoveNode(node);
    }
}
