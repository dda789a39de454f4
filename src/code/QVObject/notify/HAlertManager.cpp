// The flush of the notification queue and the claims of its readers. Queue
// files are text files with CR LF line ends behind a "# coding: utf-8" line,
// byte for byte what the Windows text-mode writer produced.
#include "QVObject/notify/HAlertManager.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>

#include <unistd.h>

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/LogChannels.h"
#include "platform/DirectoryEntries.h"
#include "platform/ReplacingFile.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr uint32_t kFailLog = 200;
constexpr int kFolderNotCreated = 14004;
// A claimed file is named by this prefix, the process id, a dash and the queue name, so the name
// alone tells who holds it and what it was called.
constexpr const char* kClaimPrefix = ".claim-";
constexpr const char* kCodingLine = "# coding: utf-8\n";

// Each line feed gets a carriage return in front, whatever precedes it: "a\nb" becomes "a\r\nb",
// and text that already has "\r\n" ends up with "\r\r\n". Content should therefore come with bare
// line feeds.
std::string WithCRLF(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool IsAlive(pid_t pid)
{
    // Signal 0 delivers nothing and just tests the process. A refusal for lack of permission still
    // proves that it exists, so ESRCH alone counts as dead and a running reader keeps its claim.
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

HAlertManager::~HAlertManager()
{
    // Claims that no Flush has settled go back to the queue, so their events can be read again.
    RestoreClaims();
}

void HAlertManager::AddWriteFile(const HUniversalFileItem& item)
{
    m_writes.push_back(item);
    std::string folder;
    for (uint32_t recipient : item.Recipients) {
        // The folder is made now because a failure here can still reach the caller as an
        // exception, while Flush merely logs. The second call, without making, fetches the path
        // for the message.
        if (item.GetFolderPath(recipient, folder, true))
            continue;
        item.GetFolderPath(recipient, folder, false);
        SetRequestParameter("FailedToCreateName", HValue().SetString(folder.c_str()));
        HTHROW(HQVException, kFolderNotCreated);
    }
}

void HAlertManager::AddRemoveFile(const HUniversalFileItem& item)
{
    m_removals.push_back(item);
}

void HAlertManager::AddRemoveFolder(const HUniversalFileItem& item)
{
    m_folderRemovals.push_back(item);
}

void HAlertManager::WriteQueueFile(const HUniversalFileItem& item, uint32_t recipient)
{
    std::string path;
    if (!item.GetFilePath(recipient, path, true)) {
        WriteLog(kFailLog, 0, 0, "HAlertManager.Flush: no queue folder for user %lu (%s)\n",
                 static_cast<unsigned long>(recipient), item.FileName.c_str());
        return;
    }
    // The coding line goes through the conversion as well, so it ends in CR LF like the rest.
    const std::string bytes = WithCRLF(kCodingLine + item.Content);
    ReplacingFile file;
    // Commit runs only after every byte was written. A failure is logged and the flush goes on
    // with the next recipient.
    if (file.Create(path.c_str()) != 0 || file.Write(bytes.data(), bytes.size()) != 0 || file.Commit() != 0)
        WriteLog(kFailLog, 0, 0, "HAlertManager.Flush: queue file not written: %s\n", path.c_str());
}

void HAlertManager::Flush(bool clear)
{
    std::string path;
    // Writes come before removals, so a file queued for both in one flush ends up removed. A file
    // or folder that is already gone is not reported as a failure.
    for (const HUniversalFileItem& item : m_writes)
        for (uint32_t recipient : item.Recipients)
            WriteQueueFile(item, recipient);
    for (const HUniversalFileItem& item : m_removals)
        for (uint32_t recipient : item.Recipients)
            if (item.GetFilePath(recipient, path, false) && !DeleteFile(path.c_str()) && FileExists(path.c_str()))
                WriteLog(kFailLog, 0, 0, "HAlertManager.Flush: queue file not removed: %s\n", path.c_str());
    for (const HUniversalFileItem& item : m_folderRemovals)
        for (uint32_t recipient : item.Recipients)
            if (item.GetFolderPath(recipient, path, false) && IsDirectory(path.c_str()) &&
                !RemoveDirectory(path.c_str(), true))
                WriteLog(kFailLog, 0, 0, "HAlertManager.Flush: queue folder not removed: %s\n", path.c_str());
    // Every claim so far had its removal queued when its file was handled.
    m_claims.clear();
    // Without clear the three lists stay, and the next Flush carries them out again; the claims
    // are settled either way.
    if (clear) {
        m_writes.clear();
        m_removals.clear();
        m_folderRemovals.clear();
    }
}

bool HAlertManager::IsClaimName(const std::string& name)
{
    return name.rfind(kClaimPrefix, 0) == 0;
}

std::string HAlertManager::QueueNameOf(const std::string& name)
{
    if (!IsClaimName(name))
        return name;
    // The search starts behind the prefix, which itself ends in a dash, and stops at the dash
    // after the process id. ".claim-412-a-b.txt" gives "a-b.txt"; ".claim-412" has no further dash
    // and gives an empty name.
    const size_t dash = name.find('-', std::char_traits<char>::length(kClaimPrefix));
    return dash == std::string::npos ? std::string() : name.substr(dash + 1);
}

void HAlertManager::ForgetWrite(uint32_t userId, const std::string& name)
{
    // Drops the pending write for this user alone. Otherwise the next Flush would put the event
    // just claimed back into the queue; other recipients still get theirs.
    for (HUniversalFileItem& item : m_writes)
        if (item.FileName == name)
            item.Recipients.erase(std::remove(item.Recipients.begin(), item.Recipients.end(), userId),
                                  item.Recipients.end());
}

std::string HAlertManager::Claim(const std::string& folder, uint32_t userId, const std::string& name)
{
    const std::string claimName = kClaimPrefix + std::to_string(getpid()) + "-" + name;
    const std::string queuePath = folder + name;
    const std::string claimedPath = folder + claimName;
    // The move decides between readers: whoever succeeds owns the file, the other gets an empty
    // name. The folder must end with its separator, since the names are appended directly.
    if (!MoveFile(queuePath.c_str(), claimedPath.c_str(), true))
        return {};
    m_claims.push_back({claimedPath, queuePath});
    ForgetWrite(userId, name);
    return claimName;
}

void HAlertManager::ReleaseClaim(const std::string& claimedPath)
{
    // Forgets the claim without touching the file, so the destructor will not give it back.
    m_claims.erase(std::remove_if(m_claims.begin(), m_claims.end(),
                                  [&](const ClaimedFile& claim) { return claim.claimedPath == claimedPath; }),
                   m_claims.end());
}

void HAlertManager::ReturnClaim(const std::string& claimedPath)
{
    for (const ClaimedFile& claim : m_claims)
        if (claim.claimedPath == claimedPath) {
            GiveBack(claim.claimedPath, claim.queuePath);
            break;
        }
    // Erasing waits until the loop is done, since it would invalidate the element in use. An
    // unknown path changes nothing.
    ReleaseClaim(claimedPath);
}

void HAlertManager::GiveBack(const std::string& claimedPath, const std::string& queuePath)
{
    // A claimed file that no longer exists was already dealt with, so a failed move is then no
    // error.
    if (MoveFile(claimedPath.c_str(), queuePath.c_str(), true) || !FileExists(claimedPath.c_str()))
        return;
    // A newer event of the same name replaced it, as a second write would.
    if (FileExists(queuePath.c_str()))
        DeleteFile(claimedPath.c_str());
    else
        WriteLog(kFailLog, 0, 0, "HAlertManager: claimed queue file not given back: %s\n", claimedPath.c_str());
}

void HAlertManager::RestoreClaims()
{
    for (const ClaimedFile& claim : m_claims)
        GiveBack(claim.claimedPath, claim.queuePath);
    m_claims.clear();
}

void HAlertManager::RecoverStaleClaims(const std::string& folder, std::vector<std::string>& names)
{
    bool renamed = false;
    for (std::string& name : names) {
        if (!IsClaimName(name))
            continue;
        const long pid = std::strtol(name.c_str() + std::char_traits<char>::length(kClaimPrefix), nullptr, 10);
        const std::string queueName = QueueNameOf(name);
        // Names without a positive process id or a queue name are left alone, as are claims of
        // running processes. The check also keeps 0 and negative ids from kill, which would
        // address process groups.
        if (pid <= 0 || queueName.empty() || IsAlive(static_cast<pid_t>(pid)))
            continue;
        GiveBack(folder + name, folder + queueName);
        // Where the give-back failed, claiming the queue name finds nothing.
        name = queueName;
        renamed = true;
    }
    if (!renamed)
        return;
    // A recovered name may equal that of a newer event already listed. Sorting brings the two
    // together so that unique can drop one, and puts renamed entries in their proper place.
    std::sort(names.begin(), names.end(), IsListedBefore);
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

HAlertManager& GetAlertManager()
{
    // One manager serves the whole process and is destroyed at normal exit, which returns open
    // claims. A killed process skips that, and RecoverStaleClaims picks up its files.
    static HAlertManager manager;
    return manager;
}
