// The support report. Owner and group are the account names of the file's
// ids; the permission line stands for the access entries of the report's
// original form: one line each for the owner, the group and others.
#include "QV/batch/HSupportBatchCommand.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServerOS.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/PathNames.h"

namespace {

// ctime_r needs room for 26 characters and ends its text with a line feed, which is removed so
// that the closing bracket stays on the same log line.
std::string TimeText(time_t time)
{
    char text[64] = "";
    ctime_r(&time, text);
    std::string out = text;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// shift selects the three bits of one class: 6 for the owner, 3 for the group, 0 for others. Mode
// 0754 with shift 3 leaves 5, which gives "r-x".
std::string Rights(mode_t mode, int shift)
{
    std::string text;
    text += (mode >> shift) & 4 ? 'r' : '-';
    text += (mode >> shift) & 2 ? 'w' : '-';
    text += (mode >> shift) & 1 ? 'x' : '-';
    return text;
}

// An id without an account entry, such as that of a deleted user, is shown as the bare number.
// getpwuid may reuse its storage at the next call, so the name is copied at once.
std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry ? std::string(entry->pw_name) + "(" + std::to_string(uid) + ")" : std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    const group* entry = getgrgid(gid);
    return entry ? std::string(entry->gr_name) + "(" + std::to_string(gid) + ")" : std::to_string(gid);
}

} // namespace

HSupportBatchCommand::HSupportBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    // A report changes nothing: requests go on meanwhile.
    m_useMaintenance = false;
}

int HSupportBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        const bool tree = std::strcmp(option, "-R") == 0;
        // Other words are passed over without an error. Both options may be repeated; each adds
        // one path.
        if (!tree && std::strcmp(option, "-D") != 0)
            continue;
        if (!position->pNext) {
            LogError(0, "Invalid parameter: %s ()", option);
            return -1;
        }
        position = position->pNext;
        std::string path = HCGIArgs::ItemAt(position)->GetName().GetText();
        // The walk in ReportAncestors cuts at slashes: "/a/b/" would give "/a/b" a second time as
        // its own parent. The size test keeps "/" itself.
        if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
            path.pop_back();
        (tree ? m_treeList : m_pathList).push_back(path);
    }
    return 1;
}

bool HSupportBatchCommand::ReportEntry(const std::string& path, bool quiet)
{
    struct stat status {};
    // lstat describes a symbolic link itself, not its target, so a dangling link is still
    // reported.
    if (lstat(path.c_str(), &status) != 0) {
        if (!quiet)
            LogMessage("Not exists %s", path.c_str());
        return false;
    }
    LogMessage("---");
    LogMessage("Access %s", path.c_str());
    // The KB figure is rounded down: 1500 bytes show as 1 KB.
    LogMessage("   size : %lld(%lld KB)", static_cast<long long>(status.st_size),
               static_cast<long long>(status.st_size / 1024));
    LogMessage("  ctime : %lld(%s)", static_cast<long long>(status.st_ctime), TimeText(status.st_ctime).c_str());
    LogMessage("  mtime : %lld(%s)", static_cast<long long>(status.st_mtime), TimeText(status.st_mtime).c_str());
    LogMessage("  atime : %lld(%s)", static_cast<long long>(status.st_atime), TimeText(status.st_atime).c_str());
    LogMessage("  owner : %s", UserName(status.st_uid).c_str());
    LogMessage("  group : %s", GroupName(status.st_gid).c_str());
    LogMessage("trustee : owner(0%03o):%s", static_cast<unsigned>(status.st_mode & 0777),
               Rights(status.st_mode, 6).c_str());
    LogMessage("trustee : group(0%03o):%s", static_cast<unsigned>(status.st_mode & 0777),
               Rights(status.st_mode, 3).c_str());
    LogMessage("trustee : other(0%03o):%s", static_cast<unsigned>(status.st_mode & 0777),
               Rights(status.st_mode, 0).c_str());
    return true;
}

// For "/var/log/app" the order is the path, "/var/log", "/var" and "/". Only the path itself is
// logged when it cannot be read; ancestors are left out silently.
void HSupportBatchCommand::ReportAncestors(const std::string& path)
{
    ReportEntry(path, false);
    // The loop stops at a slash in position 0, because slash - 1 would wrap around there; the root
    // is reported after it.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
        ReportEntry(path.substr(0, slash), true);
    ReportEntry("/", true);
}

void HSupportBatchCommand::ReportPath(const std::string& path, bool recursive)
{
    struct stat status {};
    // Without recursive only a directory passes; with it a plain file is accepted too and ends
    // after its ancestors.
    if (lstat(path.c_str(), &status) != 0 || (!recursive && !S_ISDIR(status.st_mode))) {
        LogMessage("Not exists %s", path.c_str());
        return;
    }
    ReportAncestors(path);
    if (!S_ISDIR(status.st_mode))
        return;
    std::vector<std::string> entries;
    std::error_code error;
    // A directory that cannot be opened yields no entries rather than an exception, so the report
    // goes on.
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        struct stat child {};
        // An entry may vanish between the listing and this call; it is then left out.
        if (lstat(entry.c_str(), &child) != 0)
            continue;
        // Since lstat does not follow links, a link to a directory is reported as an entry and not
        // entered, so links cannot lead the recursion in a circle.
        if (recursive && S_ISDIR(child.st_mode))
            ReportPath(entry, true);
        else
            ReportEntry(entry, false);
    }
}

bool HSupportBatchCommand::Execute(HServer&, HCGIArgs&)
{
    HBasicString<> current;
    GetCurrentDirectoryPath(current);
    LogMessage("Execute at %s", current.GetText());
    // The effective user decides about file access, so it is the one reported.
    const passwd* account = getpwuid(geteuid());
    LogMessage("Execute as %s", account ? account->pw_name : std::to_string(geteuid()).c_str());
    LogMessage("Tarvex Quaden %s.%s %s", "10.8", "5", "20230227081655");
    // The version line is left out when there is no "Config" object; the rest of the report does
    // not depend on it.
    if (HObject* config = HSystem::GetInstance().GetObject("Config"))
        LogMessage("Database version %ld", static_cast<long>(config->GetProperty("Ver")->GetInt()));
    HBasicString<> system;
    if (HServerOS::GetServerOS(system))
        LogMessage("%s", system.GetText());
    // All "-D" paths come before the "-R" paths, whatever their order on the command line.
    for (const std::string& path : m_pathList)
        ReportPath(path, false);
    for (const std::string& path : m_treeList)
        ReportPath(path, true);
    return true;
}
