// The error log file (see ErrorLog.h).
#include "objects/shell/ErrorLog.h"

#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/FileRotation.h"

namespace {

// Appends one time-stamped line per call, opening and closing the log each time. The order
// matters: rotation comes first and may empty the file, and the seek to its end follows just
// before the write.
constexpr uint32_t kOpenFlags = HFile::OpenRead | HFile::OpenWrite | HFile::ShareExclusive | HFile::OpenCreate |
                                HFile::NoTruncate | HFile::TypeText;
// 10 * 1,048,576 = 10,485,760 bytes, tested before the append: a file of 10,485,700 bytes still
// takes a 100-byte line, and the next call rotates it.
constexpr int64_t kSizeLimit = 0xA00000;
constexpr int kCopies = 10;

} // namespace

bool WriteErrorLog(const char* text)
{
    const HBasicString<>& folder = GetUserDirectory();
    if (folder.IsEmpty() || !text || !*text)
        return false;
    HBasicString<> path;
    path.Format("%s%s", folder.GetText(), "errorlog.txt");
    HFile file;
    if (!file.Open(path.GetText(), kOpenFlags))
        return false;
    try {
        RotateFile(file, kSizeLimit, kCopies);
        HDateTime now{};
        now.SetTimeT(GetNow());
        HBasicString<> line;
        line.Format("[%04d/%02d/%02d %02d:%02d:%02d] %s\r\n", now.date.year, now.date.month, now.date.day,
                    now.time.hour, now.time.minute, now.time.second, text);
        file.SeekToEnd();
        file.Write(line.GetText(), line.GetLength());
        file.Flush();
        file.Close();
    } catch (const HFileException&) {
        return false;
    }
    return true;
}
