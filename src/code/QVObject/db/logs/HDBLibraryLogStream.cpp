// The operation log's download (see HDBLibraryLogStream.h).
#include "QVObject/db/logs/HDBLibraryLogStream.h"

#include <fcntl.h>

#include "QVObject/db/logs/HDBLibraryLogWriter.h"
#include "TXTools/process/HException.h"
#include "platform/DescriptorIO.h"

namespace {

constexpr int kInvalidDate = 10401;
constexpr size_t kBlock = 4096;

bool IsRealDate(const HDate& date)
{
    // The month is checked before GetDaysInMonth is asked, so that call gets 1 to 12 only. 29
    // February 2023 fails on the day, as that month has 28.
    return date.year != HDate::None().year && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= GetDaysInMonth(date.year, date.month);
}

} // namespace

int HDBLibraryLogStream::Open(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

void HDBLibraryLogStream::Close(int fd)
{
    // Output also passes the -1 of a day whose file did not open.
    if (fd >= 0)
        close(fd);
}

void HDBLibraryLogStream::Output(const HDate& from, const HDate& to)
{
    if (!IsRealDate(from) || !IsRealDate(to) || from.Compare(to) > 0)
        HTHROW(HServerException, kInvalidDate);
    char buffer[kBlock];
    // The header has no step: NextDay at the bottom advances the day, and its false ends the loop
    // when there is no day to go on to. With from equal to to, one day is sent.
    for (HDate day = from; day.Compare(to) <= 0;) {
        const int fd = Open(HDBLibraryLogName::FormatPath(m_did, day).c_str());
        for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
            if (WriteAll(m_output, buffer, static_cast<size_t>(got)) != 0)
                break;
        Close(fd);
        if (!day.NextDay())
            break;
    }
}
