// The tools' job base. Options are read in order and the first action ends
// the reading, so "-v -h" prints only the version.
#include "cloud/migration/HBatchCommandBase.h"

#include <cerrno>
#include <cstring>

#include "TXTools/files/Directories.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace migration {

namespace {

HBasicString<>& InstallationFolder()
{
    // The string is allocated once and never freed, so code that runs during static destruction
    // can still read it. All callers in the process share it.
    static auto* const folder = new HBasicString<>;
    return *folder;
}

bool EndsWithSeparator(const HBasicString<>& text)
{
    // The length test comes first because an empty text has no last character to look at.
    return !text.IsEmpty() && IsPathSeparator(text.GetText()[text.GetLength() - 1]);
}

// The path argument after position, which moves onto it; false without one.
bool TakePath(HCGIArgs::Position& position, HBasicString<>& path)
{
    // The next item is taken whatever it looks like: in "-l -v" the text "-v" becomes the log path
    // and is not read as an option.
    if (!position->pNext)
        return false;
    position = position->pNext;
    path = HCGIArgs::ItemAt(position)->GetName();
    return true;
}

} // namespace

const HBasicString<>& HBatchCommandBase::GetInstallationFolder()
{
    // Callers get a reference to the shared string, so a later SetInstallationFolder changes what
    // they see through it.
    return InstallationFolder();
}

void HBatchCommandBase::SetInstallationFolder(const char* folder)
{
    HBasicString<>& installation = InstallationFolder();
    installation = folder ? folder : "";
    // The ending separator lets callers append a file name directly. A null or empty folder ends
    // up as "/".
    if (!EndsWithSeparator(installation))
        installation += "/";
}

HBatchCommandBase::HBatchCommandBase(const char* name, int openWaitSeconds)
    : ::HBatchCommandBase(name, openWaitSeconds)
{
    m_useMaintenance = false;
    m_noResultLog = true;
}

// Returns 1 when all options were read and the command should run, 0 when an action such as "-h"
// has already done the job, and -1 for an invalid parameter.
int HBatchCommandBase::ParseOptions(HCGIArgs& args)
{
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-v") == 0) {
            HBasicString<> version;
            GetVersion(version);
            // The text goes through "%s", so a percent sign in the version is printed as it
            // stands. An empty version still prints a line break.
            m_log.ConsolePrintf("%s", version.IsEmpty() ? "\n" : version.GetText());
            return 0;
        }
        if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "/?") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(option, "-l") == 0) {
            HBasicString<> path;
            if (!TakePath(position, path)) {
                LogError(0, "Invalid parameter: -l ()");
                return -1;
            }
            // An existing folder receives a file named after the command: with the name "job", "-l
            // /tmp" gives "/tmp/job.log". Any other path is taken as the log file itself.
            if (IsDirectory(path.GetText())) {
                m_logPath = path;
                if (!EndsWithSeparator(m_logPath))
                    m_logPath += "/";
                m_logPath += m_name;
                m_logPath += ".log";
            } else {
                m_logPath = path;
            }
            errno = 0;
            // GetLogFolder keeps its result here, so it must be emptied whenever the log path
            // changes, or the old folder would still be returned.
            m_logFolder.Empty();
            continue;
        }
        if (std::strcmp(option, "-i") == 0) {
            HBasicString<> path;
            if (!TakePath(position, path)) {
                LogError(0, "Invalid parameter: -i ()");
                return -1;
            }
            if (!IsDirectory(path.GetText())) {
                LogError(0, "Invalid parameter: -i (%s)", path.GetText());
                return -1;
            }
            SetInstallationFolder(path.GetText());
            continue;
        }
        // Options not handled above go to the base class. Only 0 and -1 end the reading; after any
        // other result the loop goes on.
        if (const int result = ParseCommonOption(position); result == 0 || result == -1)
            return result;
    }
    return 1;
}

bool HBatchCommandBase::Execute(HServer&, HCGIArgs& args)
{
    return Execute(args);
}

void HBatchCommandBase::GetLogFolder(HBasicString<>& out)
{
    if (m_logFolder.IsEmpty()) {
        if (!m_logPath.IsEmpty()) {
            if (!GetDirectoryPart(m_logPath, m_logFolder))
                m_logFolder = ".";
        } else if (!GetCurrentDirectoryPath(m_logFolder)) {
            m_logFolder = ".";
        }
        // The length test keeps the root folder "/" from being cut to an empty text.
        if (m_logFolder.GetLength() > 1 && EndsWithSeparator(m_logFolder))
            m_logFolder.Truncate(m_logFolder.GetLength() - 1);
        m_logFolder.ReplaceChar('\\', '/');
    }
    out = m_logFolder;
}

void HBatchCommandBase::GetLogPath(HBasicString<>& out, bool create)
{
    if (m_logPath.IsEmpty()) {
        ::HBatchCommandBase::GetLogPath(m_logPath, create);
    } else if (create) {
        // The folder must exist before a log file can be opened in it; without create, nothing is
        // made on disk.
        HBasicString<> folder;
        GetLogFolder(folder);
        CreateDirectoryPath(folder.GetText(), true);
    }
    out = m_logPath;
}

void HBatchCommandBase::LogStart()
{
    LogMessage("Start %s", m_logPath.GetText());
}

void HBatchCommandBase::AddOptionHelp(OptionHelp& table)
{
    HBasicString<> path;
    // Passing false lets the help show the default log name without creating a folder.
    GetLogPath(path, false);
    HBasicString<> log;
    log.Format("set log file or directory path, default ./%s", FindFileNamePart(path.GetText()));
    table.emplace_back("v", "print version string.");
    table.emplace_back("h", "print this message.");
    table.emplace_back("s", "silent mode.");
    table.emplace_back("l path", log.GetText());
    table.emplace_back("i path", "set install directory path, default ./");
}

void HBatchCommandBase::PrintHelp()
{
    OptionHelp table;
    AddOptionHelp(table);
    std::string usage = m_name.GetText();
    size_t width = 0;
    for (const auto& [key, text] : table) {
        // A key ending in "*" is a required option: "f path*" is shown as "-f path", while "l
        // path" becomes "[-l path]".
        if (!key.empty() && key.back() == '*')
            usage += " -" + key.substr(0, key.size() - 1);
        else
            usage += " [-" + key + "]";
        // Only the part before the blank counts, so "l path" needs one column.
        width = std::max(width, key.substr(0, key.find(' ')).size());
    }
    m_log.ConsolePrintf("%s", usage.c_str());
    for (const auto& [key, text] : table) {
        std::string word = key.substr(0, key.find(' '));
        if (!word.empty() && word.back() == '*')
            word.pop_back();
        m_log.ConsolePrintf(" %*s : %s", static_cast<int>(width), word.c_str(), text.c_str());
    }
}

} // namespace migration
