// Appending a record to today's day file. Many processes append at once, so
// each one takes an exclusive lock on the file's first byte, writes its whole
// line at the end and closes the file, which lets go of the lock; a busy file
// is waited out in short steps.
#include <cstdint>

#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/files/MessageWait.h"

namespace {

constexpr int kBusyAttempts = 3000;
constexpr int kBusyPause = 10;  // milliseconds: about 30 s in all
constexpr uint32_t kAppendFlags = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                                  HFile::TypeBinary | HFile::ShareDenyNone;
// The region whose lock serialises the appenders: the first byte, which a
// lock may cover before the file has any.
constexpr int64_t kLockStart = 0;
constexpr int64_t kLockLength = 1;

bool OpenWhenFree(HFile& file, const char* path)
{
    bool opened = false;
    RetryWithWait(kBusyAttempts, kBusyPause, [&] {
        HFileException error;
        opened = file.Open(path, kAppendFlags, &error) != 0;
        return opened || error.GetCause() != HFileException::sharingViolation;
    });
    return opened;
}

bool LockWhenFree(HFile& file)
{
    bool locked = false;
    RetryWithWait(kBusyAttempts, kBusyPause, [&] {
        try {
            file.LockRange(kLockStart, kLockLength);
            locked = true;
            return true;
        } catch (const HFileException& error) {
            return error.GetCause() != HFileException::lockViolation;
        }
    });
    return locked;
}

// Cuts off what a failed write left behind, so that the next record does
// not run on from half a line.
void TakeBack(HFile& file, int64_t length)
{
    try {
        file.SetLength(length);
    } catch (const HFileException&) {
    }
}

}  // namespace

bool HLogger::AppendRecord(const HBasicString<>& line)
{
    HBasicString<> path;
    if (!GetTodayFilePath(path))
        return false;
    HBasicString<> text(line);
    text.RepairUTF8();
    HBasicString<0, char> bytes;
    if (!text.EncodeShiftJIS(bytes, true, nullptr))
        return false;
    HFile file;
    if (!OpenWhenFree(file, path) || !LockWhenFree(file))
        return false;
    int64_t end = -1;
    try {
        end = file.SeekToEnd();
        file.Write(bytes.GetText(), bytes.GetLength());
    } catch (const HFileException&) {
        // Still under the lock: nobody can have appended behind the cut.
        if (end >= 0)
            TakeBack(file, end);
        return false;
    }
    // Closing releases the lock with the file.
    try {
        file.Close();
    } catch (const HFileException&) {
        return false;
    }
    return true;
}
