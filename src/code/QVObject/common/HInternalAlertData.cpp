// Loading and parsing of the event record. A queue file that lacks the
// coding header was written by an older writer in Shift_JIS, so its lines
// are converted; numeric lines read like strtol, which is what the writers'
// "%ld" and "%lu" produce.
#include "QVObject/common/HInternalAlertData.h"

#include <sys/stat.h>

#include <cstdlib>

#include "TXTools/files/HStdioFile.h"
#include "script/TextCutting.h"

namespace {

constexpr int kAlertTextChars = 128;

constexpr const char* kHeaderPrefix = "#";
constexpr const char* kHeaderText = "coding: utf-8";

std::string StdText(const HBasicString<>& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetLength());
}

int64_t DecimalOf(const std::string& line)
{
    return std::strtoll(line.c_str(), nullptr, 10);
}

void ReadUTF8Lines(HStdioFile& file, std::vector<std::string>& lines)
{
    HBasicString<> line;
    while (file.ReadString(line))
        lines.push_back(StdText(line));
}

void ReadShiftJISLines(HStdioFile& file, std::vector<std::string>& lines)
{
    HBasicString<0, char> bytes;
    HBasicString<> line;
    while (file.ReadString(bytes)) {
        line.DecodeShiftJIS(bytes);
        lines.push_back(StdText(line));
    }
}

} // namespace

bool HAlertData::Load(const char* path)
{
    Clear();
    HStdioFile file;
    if (!path || !file.Open(path, HFile::OpenRead | HFile::TypeText))
        return false;
    Path = path;
    struct stat status;
    if (stat(path, &status) != 0)
        return false;
    if (file.HasHeaderComment(kHeaderPrefix, kHeaderText)) {
        HBasicString<> header;
        file.ReadString(header);
        ReadUTF8Lines(file, Lines);
    } else {
        ReadShiftJISLines(file, Lines);
    }
    file.Close();
    return true;
}

std::string HAlertData::GetLine(size_t index) const
{
    return index < Lines.size() ? Lines[index] : std::string();
}

void HAlertData::Clear()
{
    Event.clear();
    OID.clear();
    AppName.clear();
    CTime = 0;
    MTime = 0;
    URL.clear();
    Lines.clear();
    Path.clear();
}

bool HInternalAlertData::Load(const char* path)
{
    return HAlertData::Load(path) && Parse();
}

bool HInternalAlertData::Parse()
{
    const size_t count = Lines.size() < kFieldLines ? Lines.size() : kFieldLines;
    for (size_t index = 0; index < count; ++index) {
        const std::string& line = Lines[index];
        switch (index) {
        case 0: Event = line; break;
        case 1: AppName = line; break;
        case 2: DBType.SetString(line.c_str(), static_cast<int>(line.size())); break;
        case 3: DBKey.SetString(line.c_str(), static_cast<int>(line.size())); break;
        case 4: OID = line; break;
        case 5: CreateorID = static_cast<uint32_t>(DecimalOf(line)); break;
        case 6: Creator = line; break;
        case 7: CTime = static_cast<int32_t>(DecimalOf(line)); break;
        case 8: ModifierID = static_cast<uint32_t>(DecimalOf(line)); break;
        case 9: Modifier = line; break;
        case 10: MTime = static_cast<int32_t>(DecimalOf(line)); break;
        case 11: Subject = line; break;
        case 12: Data = line; break;
        case 13: FileCount = static_cast<int32_t>(DecimalOf(line)); break;
        case 14: Delay = static_cast<int32_t>(DecimalOf(line)); break;
        case 15: URL = line; break;
        }
    }
    return true;
}

bool HInternalAlertData::IsValid() const
{
    return Lines.size() >= kFieldLines && CTime != 0;
}

void HInternalAlertData::Clear()
{
    HAlertData::Clear();
    DBType.Clear();
    DBKey.Clear();
    CreateorID = 0;
    Creator.clear();
    ModifierID = 0;
    Modifier.clear();
    Subject.clear();
    Data.clear();
    FileCount = 0;
    Delay = 0;
    itemId.clear();
}

std::string AlertText(const char* text)
{
    std::string line;
    for (const char* at = text ? text : ""; *at; ++at) {
        if (*at == '\r' && at[1] == '\n')
            ++at;
        line += *at == '\r' || *at == '\n' ? ' ' : *at;
    }
    HBasicString<> cut;
    TruncateText(HBasicString<>(line.c_str(), static_cast<int>(line.size())), kAlertTextChars, cut, 0);
    return std::string(cut.GetText(), cut.GetLength());
}
