// The command object "Sched" (see HSchedServiceCommand.h).
#include "QV/command/HSchedServiceCommand.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "QV/batch/BatchJobFiles.h"
#include "QV/batch/HSchedEvent.h"
#include "QV/batch/HSchedEventManager.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kBadBackupFolder = 14141;
constexpr int kWriteFailed = 14142;
constexpr int kReadFailed = 14143;
constexpr int kTooLong = 10201;
constexpr size_t kMaxMailAddress = 100;
constexpr const char* kResource = "resource";

HSchedEventManager& Manager()
{
    return HSchedEventManager::GetInstance();
}

// The section of the entry of that name in its job's entry file.
HBasicString<> EventSection(HArgs& args, int index)
{
    HBasicString<> section;
    HSchedEventManager::MakeEventName(CommandArgText(args, index).GetText(), section);
    return section;
}

// The log of the batch job of that name; false for a name that cannot
// stand alone in a path, before any path is made.
bool JobLogPath(const char* jobName, HBasicString<>& out)
{
    out.Empty();
    if (!HSchedEventManager::IsPlainName(jobName))
        return false;
    MakeTaskLogPath(jobName, out, false);
    return true;
}

void SetOrRemove(HConfigFile& config, const char* section, const char* key, const char* value)
{
    HConfigSection& fields = config.GetSection(section, true);
    if (!value || !*value)
        fields.RemoveKey(key);
    else
        fields.SetAt(key, HValue().SetString(value));
}

// The folder free of "." parts, its existing part with links resolved;
// false for a relative path (unless it is our own, made absolute) or one
// with "..".
bool CanonicalFolder(const std::string& path, std::filesystem::path& out, bool own = false)
{
    std::error_code error;
    const std::filesystem::path folder = own ? std::filesystem::absolute(path, error) : std::filesystem::path(path);
    if (!folder.is_absolute())
        return false;
    for (const auto& part : folder) {
        if (part == "..")
            return false;
    }
    out = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    out = out.lexically_normal();
    if (!out.has_filename())
        out = out.parent_path();
    return true;
}

// True when folder is base or lies inside it.
bool IsWithin(const std::filesystem::path& folder, const std::filesystem::path& base)
{
    auto a = folder.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++a) {
        if (b->empty())
            continue;
        if (a == folder.end() || *a != *b)
            return false;
    }
    return true;
}

} // namespace

HSchedServiceCommand::HSchedServiceCommand() = default;
HSchedServiceCommand::~HSchedServiceCommand() = default;

const HValue* HSchedServiceCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HSchedServiceCommand> table[] = {
        {"GetEvent", 2, &HSchedServiceCommand::GetEvent},
        {"RegisterEvent", 5, &HSchedServiceCommand::RegisterEvent},
        {"UnregisterEvent", 2, &HSchedServiceCommand::UnregisterEvent},
        {"SetEventResource", 3, &HSchedServiceCommand::SetEventResource},
        {"GetEventResource", 2, &HSchedServiceCommand::GetEventResource},
        {"BeginEditEvent", 1, &HSchedServiceCommand::BeginEditEvent},
        {"GetEventParameter", 2, &HSchedServiceCommand::GetEventParameter},
        {"SetEventParameter", 3, &HSchedServiceCommand::SetEventParameter},
        {"EndEditEvent", 1, &HSchedServiceCommand::EndEditEvent},
        {"ExportEventLog", 1, &HSchedServiceCommand::ExportEventLog},
        {"EventLogExists", 1, &HSchedServiceCommand::EventLogExists},
        {"IsValidBackupDir", 1, &HSchedServiceCommand::IsValidBackupDir},
    };
    return DispatchCommand(*this, table, method, args);
}

bool HSchedServiceCommand::IsEditing(const char* entry) const
{
    return !m_editName.IsEmpty() && StrICmp(m_editName.GetText(), entry) == 0;
}

const HValue* HSchedServiceCommand::ReadEntryValue(const char* entry, const char* section, const char* key)
{
    HConfigFile file;
    HConfigFile* config = &m_editFile;
    if (!IsEditing(entry)) {
        if (!Manager().OpenEventFile(entry, file))
            HTHROW(HQVException, kReadFailed);
        config = &file;
    }
    HValue value;
    if (config->HasSection(section))
        config->GetSection(section).Lookup(key, value);
    return &(GetScriptResult() = value);
}

const HValue* HSchedServiceCommand::GetEvent(HArgs& args)
{
    RequireAdministratorID();
    HSchedEvent* event = Manager().GetEvent(CommandArgText(args, 0).GetText(), EventSection(args, 1).GetText());
    if (!event)
        return CommandNull();
    m_events.emplace_back(event);
    return CommandObject(event);
}

const HValue* HSchedServiceCommand::RegisterEvent(HArgs& args)
{
    RequireAdministratorPost();
    const HTime start = *CommandArg(args, 3).GetTime();
    const HTime end = *CommandArg(args, 4).GetTime();
    HBasicString<> arguments = CommandArgText(args, 5);
    const bool startValid = start.hour == 24 ? start.minute == 0 && start.second == 0 && start.hundredths == 0
                                             : start.hour < 24 && start.minute < 60;
    const bool endValid =
        end.hour < 24 || (end.hour == 24 && end.minute == 0 && end.second == 0 && end.hundredths == 0);
    if (startValid && endValid) {
        long endSeconds = end.hour * 3600L + (end.minute > 59 ? 0 : end.minute) * 60L;
        if (end.hour < start.hour || (end.hour == start.hour && end.minute < start.minute))
            endSeconds += 86400;
        HBasicString<> option;
        option.Format("-e %ld", endSeconds - start.hour * 3600L - start.minute * 60L);
        if (!arguments.IsEmpty())
            arguments += ' ';
        arguments += option.GetText();
    }
    if (!Manager().RegisterEvent(CommandArgText(args, 0).GetText(), EventSection(args, 1).GetText(),
                                 CommandArgInt(args, 2), start, arguments.GetText()))
        HTHROW(HQVException, kWriteFailed);
    return CommandTrue();
}

const HValue* HSchedServiceCommand::UnregisterEvent(HArgs& args)
{
    RequireAdministratorPost();
    if (!Manager().UnregisterEvent(CommandArgText(args, 0).GetText(), EventSection(args, 1).GetText()))
        HTHROW(HQVException, kWriteFailed);
    return CommandTrue();
}

const HValue* HSchedServiceCommand::SetEventResource(HArgs& args)
{
    RequireAdministratorPost();
    const HBasicString<> entry = CommandArgText(args, 0);
    const HBasicString<> key = CommandArgText(args, 1);
    const HBasicString<> value = CommandArgText(args, 2);
    if (StrICmp(key.GetText(), "resultMail.to") == 0 && static_cast<size_t>(value.GetLength()) > kMaxMailAddress)
        HTHROW(HServerException, kTooLong);
    if (IsEditing(entry.GetText())) {
        SetOrRemove(m_editFile, kResource, key.GetText(), value.GetText());
        return CommandTrue();
    }
    HConfigFile file;
    if (!Manager().OpenEventFile(entry.GetText(), file))
        HTHROW(HQVException, kReadFailed);
    SetOrRemove(file, kResource, key.GetText(), value.GetText());
    if (!file.Save())
        HTHROW(HQVException, kWriteFailed);
    return CommandTrue();
}

const HValue* HSchedServiceCommand::GetEventResource(HArgs& args)
{
    RequireAdministratorID();
    return ReadEntryValue(CommandArgText(args, 0).GetText(), kResource, CommandArgText(args, 1).GetText());
}

const HValue* HSchedServiceCommand::BeginEditEvent(HArgs& args)
{
    RequireAdministratorID();
    if (!m_editName.IsEmpty())
        return CommandNull();
    const HBasicString<> entry = CommandArgText(args, 0);
    if (!Manager().OpenEventFile(entry.GetText(), m_editFile))
        HTHROW(HQVException, kReadFailed);
    m_editName = entry;
    return CommandTrue();
}

const HValue* HSchedServiceCommand::GetEventParameter(HArgs& args)
{
    RequireAdministratorID();
    const HBasicString<> entry = CommandArgText(args, 0);
    HBasicString<> section;
    HSchedEventManager::MakeEventName(entry.GetText(), section);
    return ReadEntryValue(entry.GetText(), section.GetText(), CommandArgText(args, 1).GetText());
}

const HValue* HSchedServiceCommand::SetEventParameter(HArgs& args)
{
    RequireAdministratorID();
    const HBasicString<> entry = CommandArgText(args, 0);
    if (!IsEditing(entry.GetText()))
        return CommandNull();
    HBasicString<> section;
    HSchedEventManager::MakeEventName(entry.GetText(), section);
    SetOrRemove(m_editFile, section.GetText(), CommandArgText(args, 1).GetText(), CommandArgText(args, 2).GetText());
    return CommandTrue();
}

const HValue* HSchedServiceCommand::EndEditEvent(HArgs& args)
{
    if (!IsEditing(CommandArgText(args, 0).GetText()))
        return CommandNull();
    RequireAdministratorPost();
    if (!m_editFile.Save())
        HTHROW(HQVException, kWriteFailed);
    m_editFile.RemoveAll();
    m_editName.Empty();
    return CommandTrue();
}

const HValue* HSchedServiceCommand::ExportEventLog(HArgs& args)
{
    RequireAdministratorID();
    HBasicString<> path;
    if (!JobLogPath(CommandArgText(args, 0).GetText(), path) || !FileExists(path.GetText()))
        return CommandNull();
    FILE* file = std::fopen(path.GetText(), "rb");
    if (!file)
        return CommandNull();
    GetPageOutput().BeginBinaryOutput();
    char buffer[4096];
    bool failed = false;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got > 0)
            std::fwrite(buffer, 1, got, stdout);
        if (got < sizeof buffer) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    std::fflush(stdout);
    return failed ? CommandNull() : CommandTrue();
}

const HValue* HSchedServiceCommand::EventLogExists(HArgs& args)
{
    RequireAdministratorID();
    HBasicString<> path;
    const bool named = JobLogPath(CommandArgText(args, 0).GetText(), path);
    return CommandTruth(named && FileExists(path.GetText()));
}

const HValue* HSchedServiceCommand::IsValidBackupDir(HArgs& args)
{
    RequireAdministratorID();
    HSystem& system = HSystem::GetInstance();
    std::filesystem::path folder, data, files;
    const char* dataFolder = system.GetDataDirectory();
    const char* fileFolder = system.GetFileDirectory();
    if (!CanonicalFolder(CommandArgText(args, 0).GetText(), folder) || !dataFolder || !fileFolder ||
        !CanonicalFolder(dataFolder, data, true) || !CanonicalFolder(fileFolder, files, true) || IsWithin(folder, data) ||
        IsWithin(folder, files))
        HTHROW(HQVException, kBadBackupFolder);
    return CommandTrue();
}
