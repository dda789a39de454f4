// Scheduler entry files. The template folder is the installation's list of
// job names that may have entries; since a job name becomes both a file name
// and a command line of the scheduler, a name that could leave the folder is
// refused before any template is looked at.
#include "QV/batch/HSchedEventManager.h"

#include <cstring>

#include "QV/batch/HCrontabSchedule.h"
#include "QV/batch/HSchedEvent.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// Keeps scheduler entries in one ini file per job and turns a weekday, time and argument text into
// the stored fields. RegisterEvent builds a crontab line and a normalised argument text, then
// WriteDynamicEvent checks the line and replaces the section; RemoveDynamicEvent takes out the
// keys listed here. Each read and write goes through OpenDynamicEventFile, which applies the name
// rule before it touches a folder or file. The manager holds no state, so a change counts once
// Save has succeeded.
const char* const kScheduleKeys[] = {"minute", "hour", "day", "month", "week", "type", "arguments", "execution"};

std::string TemplateFolder()
{
    return std::string(GetUserDirectory().GetText()) + "tx5/page/sched/dynamic";
}

// An all-blank text gives an empty string: the first loop stops at end, and the second then has
// nothing left to take.
std::string TrimText(const std::string& text, bool left, bool right)
{
    size_t start = 0, end = text.size();
    while (left && start < end && std::strchr(" \t\r\n\f\v", text[start]))
        ++start;
    while (right && end > start && std::strchr(" \t\r\n\f\v", text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

void QuoteArgumentValue(const std::string& value, HBasicString<>& out)
{
    // A value without quotes or line feeds is stored as it is. Otherwise it is wrapped in single
    // quotes with a backslash before each inner one, so it's becomes 'it\'s'.
    if (value.find_first_of("'\"\n") == std::string::npos) {
        out += value.c_str();
        return;
    }
    out += "'";
    for (const char c : value) {
        if (c == '\'')
            out += "\\";
        out.AppendChar(c);
    }
    out += "'";
}

} // namespace

HSchedEventManager& HSchedEventManager::GetInstance()
{
    // Made once, even with several threads calling, and never destroyed, so it can still be used
    // while static objects are torn down at exit.
    static auto* const manager = new HSchedEventManager;
    return *manager;
}

void HSchedEventManager::MakeEventName(const char* name, HBasicString<>& out)
{
    out = "event:";
    out += name ? name : "";
}

// The ".." test looks anywhere in the name, so "a..b" is refused as well as "..".
bool HSchedEventManager::IsPlainName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strstr(name, ".."))
        return false;
    for (const char* p = name; *p; ++p) {
        // As a signed char, a byte of 0x80 or more would be negative and fall under the control
        // byte test; unsigned lets such bytes through.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool HSchedEventManager::IsPermittedFileName(const char* fileName)
{
    // The order matters: the name is joined to a path for FileExists after it is known to hold no
    // separator. A null name is stopped by the first test too.
    return IsPlainName(fileName) && FileExists((TemplateFolder() + "/" + fileName).c_str());
}

std::string HSchedEventManager::GetEntryFolder()
{
    return std::string(GetUserDirectory().GetText()) + "tx5/data/sched/dynamic";
}

bool OpenDynamicEventFile(const char* fileName, HConfigFile& configFile, bool createFolder)
{
    // Emptied before the name is tested, so a refused name does not leave the caller with sections
    // from an earlier load.
    configFile.RemoveAll();
    if (!HSchedEventManager::IsPermittedFileName(fileName))
        return false;
    const std::string folder = HSchedEventManager::GetEntryFolder();
    if (createFolder && !CreateDirectoryPath(folder.c_str(), true))
        return false;
    // The entry file carries ".ini" while its template has the bare job name: job "x" needs the
    // template "x" and is stored in "x.ini".
    const std::string path = folder + "/" + fileName + ".ini";
    HFileException error;
    // A missing file counts as success because the first entry of a job is what creates it; any
    // other load error is a failure.
    return configFile.Load(path.c_str(), &error) != 0 || error.GetCause() == HFileException::fileNotFound;
}

bool HSchedEventManager::OpenEventFile(const char* fileName, HConfigFile& configFile)
{
    return OpenDynamicEventFile(fileName, configFile, true);
}

HSchedEvent* HSchedEventManager::GetEvent(const char* fileName, const char* eventName)
{
    HConfigFile file;
    // An unusable file throws, while a missing entry gives null, so callers can tell the two
    // apart.
    if (!OpenDynamicEventFile(fileName, file, true))
        HTHROW(HQVException, 14143);
    if (!eventName || !file.HasSection(eventName))
        return nullptr;
    auto* event = new HSchedEvent(file.GetSection(eventName));
    // This is the reference handed to the caller, who has to release it.
    event->AddRef();
    return event;
}

bool MakeCrontabLine(int weekday, const HTime& time, HBasicString<>& out)
{
    // Hour 24 passes solely as the exact end of the day: 24:00:00 is usable, 24:01 is not. The
    // weekday is not checked here.
    const bool usable = (time.hour < 24 || (time.hour == 24 && time.minute == 0 && time.second == 0 &&
                                            time.hundredths == 0)) &&
                        time.minute < 60;
    if (!usable)
        return false;
    // Weekday -1 leaves the week field open: 05:30 gives "30 5 * * *", and with weekday 6 it gives
    // "30 5 * * 6".
    if (weekday == -1)
        out.Format("%d %d * * *", time.minute, time.hour);
    else
        out.Format("%d %d * * %ld", time.minute, time.hour, static_cast<long>(weekday));
    return true;
}

bool ParseCrontabExpression(const char* text, HConfigSection& section, std::string* error)
{
    const std::string whole = text ? text : "";
    std::string reason;
    HCrontabSchedule schedule;
    // The whole text is checked before the first SetAt, which is what keeps section unchanged on a
    // refusal.
    if (!schedule.Parse(whole, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    size_t start = 0;
    for (int field = 0; field < HCrontabSchedule::kFieldCount; ++field) {
        // Fields are cut at single blanks and named by their position. For the last one no blank
        // is found, so substr runs to the end of the text; start then wraps to 0, which does no
        // harm as the loop is over.
        const size_t at = whole.find(' ', start);
        section.SetAt(HCrontabSchedule::GetFieldName(field),
                      [&] {
                          HValue value;
                          value.SetString(whole.substr(start, at - start).c_str());
                          return value;
                      }());
        start = at + 1;
    }
    return true;
}

// The text is split at each blank, then names and values are trimmed apart: "-e 60 a=it's" is
// stored as -e 60 a='it\'s'. Since out is appended to, text already in it is followed by a blank.
void HSchedEventManager::ParseArguments(const char* text, HBasicString<>& out)
{
    if (!text || !*text)
        return;
    const std::string whole = text;
    size_t start = 0;
    for (;;) {
        const size_t at = whole.find(' ', start);
        const std::string piece = TrimText(whole.substr(start, at == std::string::npos ? at : at - start), true, false);
        if (!out.IsEmpty())
            out += " ";
        if (const size_t equals = piece.find('='); equals == std::string::npos) {
            out += TrimText(piece, false, true).c_str();
        } else {
            // Only the first equals sign divides the piece, so "a=b=c" has the name "a" and the
            // value "b=c".
            out += TrimText(piece.substr(0, equals), false, true).c_str();
            out += "=";
            QuoteArgumentValue(TrimText(piece.substr(equals + 1), true, false), out);
        }
        if (at == std::string::npos)
            return;
        start = at + 1;
    }
}

bool WriteDynamicEvent(const char* fileName, const char* eventName, const char* crontab, const char* arguments)
{
    HConfigFile file;
    if (!eventName || !*eventName || !OpenDynamicEventFile(fileName, file, true))
        return false;
    HConfigSection fields("");
    // Parsed into a separate section first, so a refused crontab text returns before the old entry
    // is removed.
    if (!ParseCrontabExpression(crontab, fields))
        return false;
    // Dropping the section clears every key of the former entry, including ones not written below.
    file.RemoveSection(eventName);
    HConfigSection& section = file.GetSection(eventName, true);
    for (auto* position = fields.GetStartPosition(); position; fields.GetNextPosition(position))
        section.SetAt(fields.GetKeyAt(position), fields.GetValueAt(position));
    HValue value;
    section.SetAt("type", value.SetInt(1));
    section.SetAt("arguments", value.SetString(arguments ? arguments : ""));
    section.SetAt("execution", value.SetInt(0));
    return file.Save() != 0;
}

bool RemoveDynamicEvent(const char* fileName, const char* eventName)
{
    HConfigFile file;
    if (!OpenDynamicEventFile(fileName, file, true))
        return false;
    // Nothing to remove counts as success, and the file is not saved.
    if (!eventName || !file.HasSection(eventName))
        return true;
    HConfigSection& section = file.GetSection(eventName);
    // A key that WriteDynamicEvent starts to write must also join kScheduleKeys, or it would
    // outlive the entry's removal.
    for (const char* key : kScheduleKeys)
        section.RemoveKey(key);
    return file.Save() != 0;
}

bool HSchedEventManager::RegisterEvent(const char* fileName, const char* eventName, int weekday,
                                       const HTime& startTime, const char* arguments)
{
    HBasicString<> crontab, normalised;
    // An unusable time is refused before any file is opened, so the stored entry stays as it was.
    if (!MakeCrontabLine(weekday, startTime, crontab))
        return false;
    ParseArguments(arguments, normalised);
    return WriteDynamicEvent(fileName, eventName, crontab.GetText(), normalised.GetText());
}

bool HSchedEventManager::UnregisterEvent(const char* fileName, const char* eventName)
{
    return RemoveDynamicEvent(fileName, eventName);
}
