// The slowing of failed logins (see LoginThrottle.h).
#include "QV/system/login/LoginThrottle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "TXTools/crypto/Sha256.h"
#include "platform/DescriptorIO.h"
#include "platform/FolderLock.h"

namespace {

// Keeps the failure count and the time of the last failure for an account and for a client address
// in locked files, and derives a waiting time from them. The constructor locks and reads both
// records, MayTry judges them, and one of the Record methods writes the outcome; the destructor
// releases the locks, so the object must live until the outcome is stored.
constexpr int kLongestShift = 16;

} // namespace

HLoginThrottle::HLoginThrottle(const char* folder, const char* account, const char* address, int32_t now)
    : m_now(now)
{
    if (!folder || !*folder)
        return;
    // The account is locked before the address in each object, so two attempts cannot each hold
    // the record the other one waits for.
    Open(m_account, folder, "account", account);
    Open(m_address, folder, "address", address);
}

HLoginThrottle::~HLoginThrottle()
{
    UnlockFolder(m_account.descriptor);
    UnlockFolder(m_address.descriptor);
}

int32_t HLoginThrottle::WaitAfter(int32_t failures)
{
    if (failures < kFailuresBeforeWait)
        return 0;
    // The cap keeps the shift within an int for large counts and never changes the result, as 2^16
    // is far above kLongestWait. Eight failures give 2^3 = 8 seconds, 13 give 256, and 14 give
    // 512, cut to 300.
    const int shift = std::min(failures - kFailuresBeforeWait, kLongestShift);
    return std::min<int32_t>(int32_t{1} << shift, kLongestWait);
}

// The name is hashed: the file names tell nothing of the accounts tried.
void HLoginThrottle::Open(Record& record, const char* folder, const char* kind, const char* name)
{
    if (!name || !*name)
        return;
    HBasicString<> label, digest, path;
    // The kind is part of the hashed text, so an account spelled like an address still gets its
    // own file.
    label.Format("%s:%s", kind, name);
    Sha256HexString(digest, label.GetText(), label.GetLength(), false);
    path.Format("%s/login-%s", folder, digest.Left(32).GetText());
    record.descriptor = LockFileExclusive(path.GetText());
    if (record.descriptor < 0)
        return;
    char text[64] = {};
    // One byte less than the zeroed buffer is read, so sscanf finds a terminator.
    const ssize_t length = pread(record.descriptor, text, sizeof text - 1, 0);
    long failures = 0, last = 0;
    // An unreadable record, a time in the future or a last failure over 900 seconds old leaves the
    // count at zero.
    if (length > 0 && std::sscanf(text, "%ld %ld", &failures, &last) == 2 && failures > 0 && last <= m_now &&
        m_now - last <= kWindowSeconds) {
        record.failures = static_cast<int32_t>(failures);
        record.last = static_cast<int32_t>(last);
    }
}

bool HLoginThrottle::MayTry() const
{
    for (const Record* record : {&m_account, &m_address}) {
        // Times are whole seconds: a wait ends only once that many have
        // passed in full, so the last failure's own second never counts.
        const int32_t wait = WaitAfter(record->failures);
        // After a fifth failure at 100 the wait is 1: 101 is refused, 102 may go on.
        if (wait > 0 && m_now - record->last <= wait)
            return false;
    }
    return true;
}

void HLoginThrottle::Store(Record& record)
{
    if (record.descriptor < 0)
        return;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%ld %ld\n", static_cast<long>(record.failures),
                                     static_cast<long>(record.last));
    // Truncating first keeps digits of a longer old record from trailing the new text.
    if (ftruncate(record.descriptor, 0) == 0 && lseek(record.descriptor, 0, SEEK_SET) == 0)
        WriteAll(record.descriptor, text, static_cast<size_t>(length));
}

void HLoginThrottle::RecordFailure()
{
    for (Record* record : {&m_account, &m_address}) {
        ++record->failures;
        record->last = m_now;
        Store(*record);
    }
}

void HLoginThrottle::RecordSuccess()
{
    // A stored zero count reads back like a new record.
    m_account.failures = 0;
    m_account.last = 0;
    Store(m_account);
}
