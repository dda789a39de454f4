// The receive lock (see MailReceiveLock.h) over the share-mode open: a
// holder denies every other open of the file, in this process too.
#include "QVObject/mail/MailReceiveLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "TXTools/files/Directories.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/MessageWait.h"
#include "objects/shell/StoredFilePaths.h"
#include "platform/ShareMode.h"

namespace {

constexpr int kServerError = 101;
constexpr int kReceiveLocked = 11301;
constexpr int kTriesPerSecond = 100;
constexpr int kRetryMilliseconds = 10;

HBasicString<> LockPath(const char* area, uint32_t userID)
{
    HBasicString<> path;
    if (!MakeFilePath(path, area, userID, "receive"))
        HTHROW(HServerException, kServerError);
    // The folder is the path up to its last slash. It has to exist before the open, because
    // O_CREAT makes a missing file but no missing folders.
    HBasicString<> folder(path.GetText(), path.ReverseFindChar('/'));
    if (!CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HServerException, kServerError);
    return path;
}

int OpenExclusive(const HBasicString<>& path)
{
    return OpenWithShareMode(path.GetText(), O_WRONLY | O_CREAT, ShareMode::DenyReadWrite, 0600);
}

}  // namespace

HReceiveLock::~HReceiveLock()
{
    // A moved-from lock holds -1, so the descriptor is closed once, by the object that owns it
    // last.
    if (m_fd >= 0)
        close(m_fd);
}

HMailStoreHooks& GetMailStoreHooks()
{
    // One set of hooks serves the whole process; a caller binds them by assigning through the
    // returned reference.
    static HMailStoreHooks hooks;
    return hooks;
}

HReceiveLock OpenReceiveLock(const char* area, uint32_t userID, int32_t waitSeconds)
{
    const HBasicString<> path = LockPath(area, userID);
    int fd = -1;
    // Without a wait there is a single try, and the stores stay open throughout.
    if (waitSeconds <= 0) {
        fd = OpenExclusive(path);
    } else {
        HMailStoreHooks& hooks = GetMailStoreHooks();
        if (hooks.releaseStores)
            hooks.releaseStores();
        // The wait is turned into tries of 10 ms: 3 seconds give 300 of them.
        RetryWithWait(waitSeconds * kTriesPerSecond, kRetryMilliseconds, [&] {
            fd = OpenExclusive(path);
            // Only a holder is worth waiting for.
            return fd >= 0 || errno != ETXTBSY;
        });
        // This comes before the test of fd, so the caller has its stores back even when the lock
        // was not obtained and the exception follows.
        if (hooks.reopenStores)
            hooks.reopenStores(userID);
    }
    if (fd < 0)
        HTHROW(HMailException, kReceiveLocked);
    return HReceiveLock(fd);
}
