// The shared log-file table. Files are opened with O_APPEND and every line
// goes out in one write(2), so lines of concurrent processes land whole at the
// end of the file; nothing is buffered in the process, and each line is synced
// so that it survives a crash of the process or the machine.
#include "TXTools/logs/LogFiles.h"

#include "TXTools/logs/LogDirectory.h"
#include "platform/DescriptorIO.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct HLogFile {
    int32_t refCount = 0;
    int handle = -1;  // -1 while the slot is free
    char path[kLogPathSize] = {};
};

constinit HLogFile g_files[kLogFileSlots];

bool IsStandardStream(int handle)
{
    return handle == STDOUT_FILENO || handle == STDERR_FILENO;
}

int StandardStream(const char* path)
{
    if (std::strcmp(path, "stdout") == 0)
        return STDOUT_FILENO;
    if (std::strcmp(path, "stderr") == 0)
        return STDERR_FILENO;
    return -1;
}

// No desktop to show a message on: the message goes to standard error, which
// under CGI is the web server's error log.
void ReportCannotCreatePath(const char* path)
{
    std::fprintf(stderr, "DebugReport: Cannot create path.\n%s\n", path);
}

int OpenFileHandle(const char* path)
{
    const int stream = StandardStream(path);
    if (stream >= 0)
        return stream;
    if (!CreateLogDirectory(path)) {
        ReportCannotCreatePath(path);
        return -1;
    }
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

int FindFreeSlot()
{
    for (int slot = 0; slot < kLogFileSlots; ++slot)
        if (g_files[slot].handle < 0)
            return slot;
    return -1;
}

} // namespace

int FindLogFile(const char* path)
{
    if (path == nullptr)
        return -1;
    for (int slot = 0; slot < kLogFileSlots; ++slot)
        if (g_files[slot].handle >= 0 && std::strcmp(g_files[slot].path, path) == 0)
            return slot;
    return -1;
}

int OpenLogFile(const char* path)
{
    if (path == nullptr || *path == '\0' || std::strlen(path) >= kLogPathSize)
        return -1;
    int slot = FindLogFile(path);
    if (slot >= 0) {
        ++g_files[slot].refCount;
        return slot;
    }
    slot = FindFreeSlot();
    if (slot < 0)
        return -1;
    const int handle = OpenFileHandle(path);
    if (handle < 0)
        return -1;
    HLogFile& file = g_files[slot];
    file.handle = handle;
    file.refCount = 1;
    std::strcpy(file.path, path);
    return slot;
}

int CloseLogFile(int slot)
{
    if (slot < 0 || slot >= kLogFileSlots)
        return -1;
    HLogFile& file = g_files[slot];
    if (file.refCount <= 0)
        return 0;
    if (--file.refCount >= 1)
        return 1;
    if (!IsStandardStream(file.handle))
        close(file.handle);
    file = HLogFile();
    return 0;
}

void CloseLogFileSlots()
{
    for (int slot = 0; slot < kLogFileSlots; ++slot)
        while (CloseLogFile(slot) == 1) {
        }
}

bool WriteLogFile(int slot, const char* data, size_t length)
{
    if (slot < 0 || slot >= kLogFileSlots || g_files[slot].handle < 0)
        return false;
    const int handle = g_files[slot].handle;
    if (WriteAll(handle, data, length) != 0)
        return false;
    if (!IsStandardStream(handle))
        fdatasync(handle);
    return true;
}
