// Session ids, paths, expiry and the open retries (see HSessionManager.h).
#include "QV/system/login/HSessionManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstring>
#include <ctime>

#include "QV/server/HServer.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "platform/SystemRandom.h"

namespace {

// Maps session ids to store files in one folder and creates, opens, moves and deletes those files.
// Paths made from an id come from GetSessionPath, which refuses unsuitable names before the disk
// is touched. Age is the file's modification time measured against the request time fixed at
// construction, so saving a session is what prolongs it. Creating, moving and opening hand the
// caller an open HSession that it owns; the manager keeps no list of them.
constexpr int kSessionIdBytes = 24;
constexpr int kCreateAttempts = 100;
constexpr int kSessionBusy = 102;

bool IsSafeSessionName(const char* id)
{
    if (!id || !*id || std::strcmp(id, ".") == 0 || std::strcmp(id, "..") == 0)
        return false;
    for (const char* c = id; *c; ++c) {
        // Where char is signed, a byte such as 0xC3 would be negative and fail the test for
        // control characters below 0x20; the unsigned value lets names with such bytes pass.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

void PauseBeforeRetry()
{
    // 100 milliseconds become 100000000 nanoseconds. The constant must stay below 1000, because
    // nanosleep rejects a nanosecond part of a full second and the loop below would then never
    // end.
    timespec pause{0, HSessionManager::kOpenPauseMilliseconds * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into pause, so
    // the next round sleeps only for the rest.
    while (nanosleep(&pause, &pause) != 0) {
    }
}

} // namespace

bool MakeSessionID(HBasicString<>& id)
{
    unsigned char bytes[kSessionIdBytes];
    if (!FillSystemRandom(bytes, sizeof bytes))
        return false;
    static const char kDigits[] = "0123456789abcdef";
    char text[2 * kSessionIdBytes + 1];
    for (int i = 0; i < kSessionIdBytes; ++i) {
        // The high half of the byte comes first, so 0x3f becomes "3f"; 24 bytes fill 48 places and
        // leave the last one for the terminator.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[2 * kSessionIdBytes] = '\0';
    id = text;
    return true;
}

bool GetSessionPath(const char* folder, const char* id, HBasicString<>& path)
{
    if (!IsSafeSessionName(id))
        return false;
    path = folder ? folder : "";
    path += '/';
    path += id;
    return true;
}

bool GetSessionFilePath(const char* folder, const char* id, int32_t number, HBasicString<>& path)
{
    HBasicString<> sessionPath;
    if (!GetSessionPath(folder, id, sessionPath))
        return false;
    HSession::GetFilePath(sessionPath.GetText(), number, path);
    return true;
}

void RemoveSessionFiles(const char* path)
{
    if (!path || !*path || RemoveFile(path) != 0)
        return;
    HBasicString<> files = path;
    files += "files";
    if (IsDirectory(files.GetText()))
        RemoveDirectory(files.GetText(), true);
}

HSessionManager::HSessionManager(const char* folder, int32_t requestTime, int32_t expiry)
    : m_folder(folder ? folder : ""), m_requestTime(requestTime), m_expiry(expiry < 1 ? kDefaultExpiry : expiry)
{
}

HSessionManager& HSessionManager::GetSessionManager()
{
    // The initializer runs once, on the first call, so folder, time and expiry stay fixed for the
    // life of the process.
    static HSessionManager manager = [] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        // Without an HServer the expiry passed is 0, which the constructor turns into the default
        // of 86400 seconds.
        return HSessionManager(HSystem::GetInstance().GetSessionDirectory(), GetNow(),
                               server ? server->GetSettings().sessionExpires : 0);
    }();
    return manager;
}

bool HSessionManager::MakeFolder() const
{
    return !m_folder.IsEmpty() && CreateDirectoryPath(m_folder.GetText(), true) == 1;
}

std::unique_ptr<HSession> HSessionManager::CreateSession()
{
    if (!MakeFolder())
        return nullptr;
    auto session = std::make_unique<HSession>();
    HBasicString<> id;
    HBasicString<> path;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        // Create refuses a file that exists, so an id already in use merely costs one attempt and
        // never opens somebody else's session.
        if (MakeSessionID(id) && GetSessionPath(m_folder.GetText(), id.GetText(), path) &&
            session->Create(path.GetText(), nullptr))
            return session;
    }
    return nullptr;
}

std::unique_ptr<HSession> HSessionManager::MoveSession(HSession& session)
{
    HBasicString<> from;
    // The old path is worked out first, but a session whose id gives no path is still saved and
    // closed before null is returned.
    const bool named = GetSessionPath(m_folder.GetText(), session.GetID().GetText(), from);
    session.Save();
    // The store file opens exclusively, so it has to be closed here before it can be opened again
    // under its new name.
    session.Close();
    if (!named)
        return nullptr;
    HBasicString<> id, to;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (!MakeSessionID(id) || !GetSessionPath(m_folder.GetText(), id.GetText(), to))
            break;
        // A link never replaces a file, so a session made meanwhile under
        // the new id stays its own.
        if (link(from.GetText(), to.GetText()) != 0) {
            // Only a name already taken is worth another id; any other failure leaves the loop and
            // ends in the removal of the old session.
            if (errno == EEXIST)
                continue;
            break;
        }
        // After the link both names lead to the same file, so dropping the old one loses no data
        // and ends the old id.
        unlink(from.GetText());
        HBasicString<> files = from, movedFiles = to;
        files += "files";
        movedFiles += "files";
        if (IsDirectory(files.GetText()))
            std::rename(files.GetText(), movedFiles.GetText());
        auto moved = std::make_unique<HSession>();
        if (moved->Open(to.GetText(), nullptr))
            return moved;
        // The old name is gone by now, so the cleanup has to use the new path.
        RemoveSessionFiles(to.GetText());
        return nullptr;
    }
    RemoveSessionFiles(from.GetText());
    return nullptr;
}

std::unique_ptr<HSession> HSessionManager::OpenSession(const char* id)
{
    HBasicString<> path;
    if (!GetSessionPath(m_folder.GetText(), id, path))
        return nullptr;
    if (IsExpired(path.GetText())) {
        RemoveSessionFiles(path.GetText());
        return nullptr;
    }
    auto session = std::make_unique<HSession>();
    // The pause comes before each attempt but the first, so 100 attempts wait 99 times 100
    // milliseconds, about 9.9 seconds, plus the time the opens take.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0)
            PauseBeforeRetry();
        HDatabaseException error(0);
        if (session->Open(path.GetText(), &error))
            return session;
        // Waiting helps only while another process holds the file; any other cause gives null at
        // once.
        if (error.GetCause() != HFileException::sharingViolation)
            return nullptr;
    }
    HSystem::GetInstance().SetErrorInfo(0, nullptr, "session");
    HTHROW(HServerException, kSessionBusy);
}

std::unique_ptr<HSession> HSessionManager::OpenOrCreateSession(const char* id)
{
    if (!id || !*id)
        return nullptr;
    // Besides testing, this call deletes an expired file, which clears the name for the Create
    // below.
    if (IsValidSession(id)) {
        if (auto session = OpenSession(id))
            return session;
    }
    HBasicString<> path;
    if (!MakeFolder() || !GetSessionPath(m_folder.GetText(), id, path))
        return nullptr;
    auto session = std::make_unique<HSession>();
    if (session->Create(path.GetText(), nullptr))
        return session;
    // Create also fails when another process has made the same session since the test above; in
    // that case its file is opened instead.
    return OpenSession(id);
}

bool HSessionManager::IsValidSession(const char* id)
{
    HBasicString<> path;
    if (!GetSessionPath(m_folder.GetText(), id, path))
        return false;
    if (!IsExpired(path.GetText()))
        return true;
    RemoveSessionFiles(path.GetText());
    return false;
}

bool HSessionManager::IsExpired(const char* path) const
{
    struct stat status;
    // A path that cannot be examined, or that is not a regular file, counts as expired, so callers
    // need no separate test for existence.
    if (!path || !*path || StatFile(path, status) != 0 || !S_ISREG(status.st_mode))
        return true;
    // The sum is made in 64 bits so that a large expiry cannot overflow. The limit itself still
    // counts as alive: saved at 1000 with an expiry of 100, a session is valid at 1100 and expired
    // at 1101.
    return static_cast<int64_t>(status.st_mtime) + m_expiry < m_requestTime;
}

void HSessionManager::SweepSessions()
{
    if (m_folder.IsEmpty())
        return;
    // The callback captures nothing, so the manager reaches it through the untyped last argument
    // and is cast back inside.
    WalkDirectory(
        m_folder.GetText(), EntryFile, false,
        [](const char* path, int, void* manager) {
            // Session names never start with a dot; the folder's ".htaccess",
            // which keeps the web server out, is no session however old.
            const char* slash = std::strrchr(path, '/');
            const bool hidden = (slash ? slash[1] : path[0]) == '.';
            if (!hidden && static_cast<const HSessionManager*>(manager)->IsExpired(path))
                RemoveSessionFiles(path);
            return 1;
        },
        this);
}

void HSessionManager::RemoveSession(const char* id)
{
    HBasicString<> path;
    if (GetSessionPath(m_folder.GetText(), id, path))
        RemoveSessionFiles(path.GetText());
}
