// The five channel records and the functions that reach them by number. The
// records are constant-initialised, so the channels cost nothing at start-up;
// their files are opened by the first line each writes.
#include "TXTools/logs/LogChannels.h"

#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogChannel.h"
#include "TXTools/logs/LogFiles.h"
#include "TXTools/process/SystemError.h"
#include "platform/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constinit HLogChannel g_channels[] = {
    {0, "Warn: ", 2, true},
    {1, "Error: ", 2, true},
    {2, "", 4, true},
    {100, "Log: ", HLogChannel::kFileMode, false},
    {200, "QVFail: ", HLogChannel::kFileMode, false},
};

constinit bool g_initialised = false;

HLogChannel* FindChannel(uint32_t number)
{
    for (HLogChannel& channel : g_channels)
        if (channel.GetNumber() == number)
            return &channel;
    return nullptr;
}

// The channel, initialised, when it exists and is switched on.
HLogChannel* EnabledChannel(uint32_t number)
{
    InitLogChannels();
    HLogChannel* channel = FindChannel(number);
    return channel != nullptr && channel->IsEnabled() ? channel : nullptr;
}

// The text of a system error as an exception reports it, without a final
// line break. The exception reads the pending error from errno, which the
// formatting of the caller's message may have changed in the meantime.
void FormatErrorText(int error, char* text, size_t size)
{
    errno = error;
    HException().GetMessage(text, size);
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        text[--length] = '\0';
    if (length > 0 && text[length - 1] == '\r')
        text[--length] = '\0';
}

const char* ErrnoName(int error)
{
    const char* name = LookupErrorName(error);
    return *name == '\0' ? "UNKNOWN" : name;
}

} // namespace

void InitLogChannels()
{
    if (g_initialised)
        return;
    g_initialised = true;
    std::atexit(CloseAllLogFiles);
}

bool SetLogChannelPath(uint32_t number, const char* path)
{
    InitLogChannels();
    HLogChannel* channel = FindChannel(number);
    return channel != nullptr && channel->SetMode(HLogChannel::kFileMode) != -1 && channel->SetPath(path) == 1;
}

bool SetLogChannelEnabled(uint32_t number, bool on)
{
    InitLogChannels();
    HLogChannel* channel = FindChannel(number);
    return channel != nullptr && channel->SetEnabled(on);
}

bool SetLogChannelMode(uint32_t number, int mode)
{
    InitLogChannels();
    HLogChannel* channel = number <= 2 ? FindChannel(number) : nullptr;
    return channel != nullptr && channel->SetMode(mode) != -1;
}

int GetLogChannelMode(uint32_t number)
{
    const HLogChannel* channel = FindChannel(number);
    return channel != nullptr ? channel->GetMode() : -1;
}

bool IsLogChannelEnabled(uint32_t number)
{
    InitLogChannels();
    const HLogChannel* channel = FindChannel(number);
    return channel != nullptr && channel->IsEnabled();
}

int WriteLog(uint32_t number, int, int, const char* format, ...)
{
    HLogChannel* channel = EnabledChannel(number);
    if (channel == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    const int result = channel->Write(format, args);
    va_end(args);
    return result;
}

int WriteLogErrno(uint32_t number, int, int, const char* format, ...)
{
    const int error = GetLastSystemError();  // before anything here changes it
    HLogChannel* channel = number != 200 ? EnabledChannel(number) : nullptr;
    if (channel == nullptr)
        return -1;
    HBasicString<> message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    char text[1024] = {};
    FormatErrorText(error, text, sizeof text);
    HBasicString<> suffix;
    suffix.Format(" [%s/%d/%d] %s\n", ErrnoName(error), error, error, text);
    message.Append(suffix);
    return channel->WriteMessage(message);
}

void CloseAllLogFiles()
{
    CloseLogFileSlots();
    for (HLogChannel& channel : g_channels)
        channel.DetachFile();
}

void ConfigureLogChannels(const char* userDir, bool isCgi)
{
    const bool hasDir = userDir != nullptr && *userDir != '\0';
    HBasicString<> folder;
    if (hasDir) {
        folder = userDir;
        if (folder.GetLastChar() != '/')
            folder += "/";
    }
    HBasicString<> quaden(folder);
    quaden += "quaden.log";
    HBasicString<> debug(folder);
    debug += "debug.log";
    SetLogChannelPath(200, hasDir && isCgi ? "stderr" : quaden.GetText());
    for (uint32_t number : {1u, 0u, 100u})
        SetLogChannelPath(number, debug.GetText());
    SetLogChannelEnabled(200, !isCgi || hasDir);
}
