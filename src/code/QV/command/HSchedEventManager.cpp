// The batch jobs' entry files (see HSchedEventManager.h).
#include "QV/command/HSchedEventManager.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "QV/command/HSchedEvent.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kReadFailed = 14143;
constexpr const char* kFolder = "sched/dynamic";
constexpr const char* kTimeKeys[] = {"minute", "hour", "day", "month", "week"};

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

// The installation's templates: a job may have entries only when the page
// folder holds a file of its name.
bool HasTemplate(const char* fileName)
{
    std::string path = GetUserDirectory().GetText();
    path += "tx5/page/";
    path += kFolder;
    path += "/";
    path += fileName;
    return FileExists(path.c_str());
}

bool EntryFilePath(const char* fileName, std::string& out)
{
    if (!HSchedEventManager::IsPlainName(fileName) || !HasTemplate(fileName))
        return false;
    const char* data = HSystem::GetInstance().GetDataDirectory();
    if (!data || !*data)
        return false;
    std::string folder = std::string(data) + "/" + kFolder;
    if (!CreateDirectoryPath(folder.c_str(), true))
        return false;
    out = folder + "/" + fileName + ".ini";
    return true;
}

// A crontab number as atol reads it, within the field's range.
bool IsFieldNumber(std::string_view text, long low, long high)
{
    const long number = std::atol(std::string(text).c_str());
    return number >= low && number <= high;
}

bool IsFieldRange(std::string_view text, long low, long high)
{
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return IsFieldNumber(text, low, high);
    return IsFieldNumber(text.substr(0, dash), low, high) && IsFieldNumber(text.substr(dash + 1), low, high);
}

bool IsFieldPiece(std::string_view piece, long low, long high)
{
    const size_t slash = piece.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view base = piece.substr(0, slash);
        return (base == "*" || IsFieldRange(base, low, high)) && IsFieldNumber(piece.substr(slash + 1), low, high);
    }
    return piece == "*" || IsFieldRange(piece, low, high);
}

bool IsField(std::string_view field, long low, long high)
{
    int pieces = 0;
    for (std::string_view piece : Split(field, ',')) {
        piece = TrimRight(TrimLeft(piece));
        if (piece.empty())
            continue;
        if (!IsFieldPiece(piece, low, high))
            return false;
        ++pieces;
    }
    return pieces > 0;
}

// A value that would read back otherwise is quoted, its single quotes
// escaped.
std::string QuoteArgumentValue(std::string_view value)
{
    if (value.find_first_of("'\"\n") == std::string_view::npos)
        return std::string(value);
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

} // namespace

HSchedEventManager& HSchedEventManager::GetInstance()
{
    static HSchedEventManager manager;
    return manager;
}

void HSchedEventManager::MakeEventName(const char* name, HBasicString<>& out)
{
    out = "event:";
    out += name ? name : "";
}

bool HSchedEventManager::IsPlainName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return std::strstr(name, "..") == nullptr;
}

bool HSchedEventManager::OpenEventFile(const char* fileName, HConfigFile& config)
{
    config.RemoveAll();
    std::string path;
    if (!EntryFilePath(fileName, path))
        return false;
    HFileException error;
    if (config.Load(path.c_str(), &error))
        return true;
    return error.GetCause() == HFileException::fileNotFound;
}

HSchedEvent* HSchedEventManager::GetEvent(const char* fileName, const char* eventName)
{
    HConfigFile config;
    if (!OpenEventFile(fileName, config))
        HTHROW(HQVException, kReadFailed);
    HBasicString<> section;
    MakeEventName(eventName, section);
    if (!config.HasSection(section.GetText()))
        return nullptr;
    return new HSchedEvent(config.GetSection(section.GetText()));
}

bool HSchedEventManager::RegisterEvent(const char* fileName, const char* eventName, int weekday, const HTime& start,
                                       const char* arguments)
{
    const bool usable = start.hour == 24 ? start.minute == 0 && start.second == 0 && start.hundredths == 0
                                         : start.hour < 24 && start.minute < 60;
    if (!usable)
        return false;
    HBasicString<> crontab;
    if (weekday == -1)
        crontab.Format("%d %d * * *", start.minute, start.hour);
    else
        crontab.Format("%d %d * * %ld", start.minute, start.hour, static_cast<long>(weekday));
    HBasicString<> normalised;
    ParseArguments(arguments, normalised);

    HConfigFile config;
    if (!OpenEventFile(fileName, config))
        return false;
    HBasicString<> name;
    MakeEventName(eventName, name);
    HConfigSection fields(name.GetText());
    if (!ParseCrontabExpression(crontab.GetText(), fields))
        return false;
    config.RemoveSection(name.GetText());
    HConfigSection& section = config.GetSection(name.GetText(), true);
    for (const char* key : kTimeKeys)
        section.SetAt(key, fields.GetAt(key));
    section.SetAt("type", HValue().SetInt(1));
    section.SetAt("arguments", HValue().SetString(normalised));
    section.SetAt("execution", HValue().SetInt(0));
    return config.Save() != 0;
}

bool HSchedEventManager::UnregisterEvent(const char* fileName, const char* eventName)
{
    HConfigFile config;
    if (!OpenEventFile(fileName, config))
        return false;
    HBasicString<> name;
    MakeEventName(eventName, name);
    if (!config.HasSection(name.GetText()))
        return true;
    HConfigSection& section = config.GetSection(name.GetText());
    for (const char* key : kTimeKeys)
        section.RemoveKey(key);
    for (const char* key : {"type", "arguments", "execution"})
        section.RemoveKey(key);
    return config.Save() != 0;
}

bool HSchedEventManager::GetJobLogPath(const char* jobName, HBasicString<>& out)
{
    out.Empty();
    if (!IsPlainName(jobName))
        return false;
    const char* logs = HSystem::GetInstance().GetLogDirectory();
    if (!logs || !*logs)
        return false;
    out.Format("%s/%s/%s.log", logs, kFolder, jobName);
    return true;
}

void HSchedEventManager::ParseArguments(const char* text, HBasicString<>& out)
{
    if (!text || !*text)
        return;
    for (std::string_view piece : Split(text, ' ')) {
        piece = TrimLeft(piece);
        std::string appended;
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            appended = TrimRight(piece);
        else
            appended = std::string(TrimRight(piece.substr(0, equals))) + "=" +
                       QuoteArgumentValue(TrimLeft(piece.substr(equals + 1)));
        if (!out.IsEmpty())
            out += ' ';
        out += appended.c_str();
    }
}

bool HSchedEventManager::ParseCrontabExpression(const char* text, HConfigSection& section)
{
    std::vector<std::string_view> fields = Split(text ? text : "", ' ');
    if (!fields.empty() && fields.back().empty())
        fields.pop_back();
    static const long kRanges[][2] = {{0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 6}};
    if (fields.size() != 5)
        return false;
    for (size_t i = 0; i < 5; ++i) {
        if (!IsField(fields[i], kRanges[i][0], kRanges[i][1]))
            return false;
    }
    for (size_t i = 0; i < 5; ++i)
        section.SetAt(kTimeKeys[i], HValue().SetString(std::string(fields[i]).c_str()));
    return true;
}
