// The day files of the operation log: their names, reading records back in
// both directions, the store limit's purge, deletion and sending them to the
// response. A day file is a name of exactly eight digits and ".log"; every
// other file in the folder is left alone.
#include <cstdio>
#include <vector>

#include "TXTools/formats/HCSVReader.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/Directories.h"
#include "platform/DirectoryEntries.h"

namespace {

constexpr char kDayFilePattern[] = "*.log";
// Eight digits and the four characters of ".log".
constexpr int kDayFileNameLength = 12;
constexpr int kDayNumberDigits = 8;
// Has to agree with AppendRecord, which writes its lines through EncodeShiftJIS.
constexpr char kDayFileEncoding[] = "Shift_JIS;NCR";
// Denies no sharing, so a reader does not shut out the processes appending to the same file.
constexpr uint32_t kReadFlags = HFile::OpenRead | HFile::TypeBinary | HFile::ShareDenyNone;
constexpr int kSendBlock = 4096;

enum class StepKind { Day, Week, Month };

struct StoreLimit {
    const char* text;
    StepKind step;
    int count;
};

constexpr StoreLimit kStoreLimits[] = {
    {"1d", StepKind::Day, 1},   {"3d", StepKind::Day, 3},     {"1w", StepKind::Week, 1},
    {"1m", StepKind::Month, 1}, {"3m", StepKind::Month, 3},
};
// Kept out of kStoreLimits because it has no step back from today; GetExpiryDate answers it with
// an empty date instead.
constexpr char kKeepForever[] = "00";

// Steps today back by the limit. A month step keeps today's day number; a
// day the month reached lacks becomes the first of the month after.
bool StepBack(HDate& date, const StoreLimit& limit)
{
    // The copy holds the weekday and day number each step aims for, since date itself moves in the
    // loop.
    const HDate today = date;
    for (int i = 0; i < limit.count; ++i) {
        switch (limit.step) {
        case StepKind::Day:
            date.PrevDay();
            break;
        case StepKind::Week:
            date.PrevWeekday(today.GetDayOfWeek());
            break;
        case StepKind::Month:
            date.PrevMonth(today.day);
            break;
        }
    }
    // Checked only after the last step, so a missing day on the way does no harm. From 31 May,
    // "3m" passes 31 April and 31 March, ends on 31 February and becomes 1 March; "1m" ends on 31
    // April and becomes 1 May.
    if (limit.step == StepKind::Month && !date.IsValid())
        date.NextMonth(1);
    return date.IsValid();
}

bool ListDayFileNames(const HBasicString<>& directory, std::vector<DirectoryEntry>& entries)
{
    return ReadDirectoryEntries(directory, kDayFilePattern, entries) == 0;
}

}  // namespace

// Turns "20240131.log" into 20240131, and gives -1 for a name of another length or with a
// non-digit among the first eight characters. The last four are only counted here; the listing
// pattern is what matches ".log".
int32_t HLogger::GetDayNumber(const char* fileName)
{
    int32_t number = 0;
    for (int i = 0; i < kDayFileNameLength; ++i) {
        const char c = fileName[i];
        if (c == '\0')
            return -1;
        if (i < kDayNumberDigits) {
            if (c < '0' || c > '9')
                return -1;
            number = number * 10 + (c - '0');
        }
    }
    // Reading this index is within the string, because the loop has returned at any earlier
    // terminator.
    return fileName[kDayFileNameLength] == '\0' ? number : -1;
}

// Builds the same form as GetDayNumber, so files and dates compare as plain integers: 31 January
// 2024 gives 20240131. 0 stands for no usable date, and callers test for it.
int32_t HLogger::GetDateNumber(const HDate& date)
{
    return date.IsValid() && date.year > 0 ? date.year * 10000 + date.month * 100 + date.day : 0;
}

bool HLogger::GetDayFilePath(const HDate& date, HBasicString<>& path) const
{
    if (!HasDirectory() || !date.IsValid())
        return false;
    // The zero padding yields the eight digits GetDayNumber expects; without it, names would
    // neither parse nor sort by date.
    path.Format("%s/%04d%02d%02d.log", m_directory.GetText(), date.year, date.month, date.day);
    return true;
}

bool HLogger::GetTodayFilePath(HBasicString<>& path) const
{
    return GetDayFilePath(m_now.date, path);
}

// The result shares the folder with the day files and matches their pattern, but GetDayNumber
// rejects it, so the purge passes it by unless name is itself eight digits.
bool HLogger::MakeNamedLogPath(const char* name, HBasicString<>& path) const
{
    // A name is a file in the log folder, never a way out of it.
    if (!HasDirectory() || !name || !*name || HBasicString<>(name).FindOneOf("/\\") >= 0)
        return false;
    path.Format("%s/%s.log", m_directory.GetText(), name);
    return true;
}

// Returns the file's length, or -1 on failure, and leaves the reader at offset. An offset of -1
// means the end of the file, where the length measurement has already put the reader. File
// exceptions are left to the callers.
int64_t HLogger::OpenDayFileAt(const HDate& date, int64_t offset, HCSVReader& reader) const
{
    HBasicString<> path;
    if (offset < -1 || !GetDayFilePath(date, path) || !reader.Open(path, kReadFlags))
        return -1;
    reader.SetEncoding(kDayFileEncoding);
    const int64_t length = reader.Seek(0, HFile::end);
    if (offset > length)
        return -1;
    if (offset != -1)
        reader.Seek(offset, HFile::begin);
    return length;
}

// Reads the record that ends at offset and returns the position to pass in for the one before it.
// Start with -1 for the newest record; once 0 comes back the start is reached, and the next call
// returns -1.
int64_t HLogger::ReadRecords(const HDate& date, int64_t offset, HStringList& fields)
{
    fields.RemoveAll();
    if (offset == 0)
        return -1;
    HCSVReader reader;
    try {
        if (OpenDayFileAt(date, offset, reader) < 0 || !reader.ReadCSVRecordFromIterator(&fields))
            return -1;
    } catch (const HFileException&) {
        fields.RemoveAll();
        return -1;
    }
    const int64_t position = reader.GetPosition();
    // A negative position must not reach the caller as it stands: -1 would read as failure, though
    // fields holds a record.
    return position < 0 ? 0 : position;
}

// Skips count records forward from offset and returns where the next one starts, or -1 when none
// follows. The end marker -1 that ReadRecords takes is refused here.
int64_t HLogger::CountRecords(const HDate& date, int64_t offset, int count)
{
    if (offset < 0)
        return -1;
    HCSVReader reader;
    try {
        const int64_t length = OpenDayFileAt(date, offset, reader);
        if (length < 0)
            return -1;
        for (int i = 0; i < count; ++i) {
            if (!reader.ReadCSVRecord(nullptr))
                return -1;
        }
        const int64_t position = reader.GetPosition();
        return position >= length ? -1 : position;
    } catch (const HFileException&) {
        return -1;
    }
}

bool HLogger::DeleteDayFile(const HDate& date)
{
    HBasicString<> path;
    return GetDayFilePath(date, path) && RemoveFile(path) == 0;
}

// Strictly before: with a limit of 20240109, the file 20240108.log goes and 20240109.log stays.
void HLogger::DeleteFilesBefore(const HDate& date)
{
    const int32_t limit = GetDateNumber(date);
    std::vector<DirectoryEntry> entries;
    if (limit == 0 || !HasDirectory() || !ListDayFileNames(m_directory, entries))
        return;
    HBasicString<> path;
    for (const DirectoryEntry& entry : entries) {
        const int32_t number = GetDayNumber(entry.name.c_str());
        if (entry.isDirectory || number < 0 || number >= limit)
            continue;
        path.Format("%s/%s", m_directory.GetText(), entry.name.c_str());
        RemoveFile(path);
    }
}

// False means no limit is set or its text is unknown; true with an empty date means keep forever.
// PurgeOldFiles deletes in neither case.
bool HLogger::GetExpiryDate(HDate& date)
{
    HBasicString<> limit;
    if (!GetStoreLimit(limit))
        return false;
    if (limit.Compare(kKeepForever) == 0) {
        date = HDate::None();
        return true;
    }
    for (const StoreLimit& known : kStoreLimits) {
        if (limit.CompareNoCase(known.text) == 0)
            return date.SetToday() && StepBack(date, known);
    }
    return false;
}

// Purges first, then sends the days from through to, both included, so expired files are deleted
// before the range is gathered. An invalid date leaves its side of the range open.
int HLogger::PurgeOldFiles(const HDate& from, const HDate& to)
{
    HDate expiry;
    if (GetExpiryDate(expiry) && expiry.IsValid())
        DeleteFilesBefore(expiry);
    const int32_t lower = GetDateNumber(from);
    const int32_t upper = GetDateNumber(to);
    HBasicString<> path;
    // Two invalid dates are both 0 and equal, yet mean every file, hence the test against 0.
    if (lower != 0 && lower == upper) {
        if (GetDayFilePath(from, path))
            SendFile(path);
        return 1;
    }
    std::vector<DirectoryEntry> entries;
    if (!HasDirectory() || !ListDayFileNames(m_directory, entries))
        return 1;
    for (const DirectoryEntry& entry : entries) {
        const int32_t number = GetDayNumber(entry.name.c_str());
        if (entry.isDirectory || number < 0 || number < lower)
            continue;
        // A missing upper date leaves the range open rather than empty.
        if (upper != 0 && number > upper)
            break;
        path.Format("%s/%s", m_directory.GetText(), entry.name.c_str());
        SendFile(path);
    }
    return 1;
}

void HLogger::SendFile(const char* path)
{
    // Comes before the open, so the response is begun as binary even when the file cannot be
    // opened.
    GetPageOutput().BeginBinaryOutput();
    HFile file;
    if (!file.Open(path, kReadFlags))
        return;
    char block[kSendBlock];
    try {
        for (;;) {
            const int32_t got = file.Read(block, kSendBlock);
            if (got > 0 && std::fwrite(block, 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got))
                break;
            // A short block marks the end. A file of exactly 8192 bytes takes a third read, which
            // returns 0.
            if (got < kSendBlock)
                break;
        }
    } catch (const HFileException&) {
    }
    std::fflush(stdout);
}
