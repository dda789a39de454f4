// A channel opens its file lazily on the first line, so a process that never
// logs never touches the file system for it.
#include "TXTools/logs/HLogChannel.h"

#include "TXTools/logs/LogContext.h"
#include "TXTools/logs/LogFiles.h"

#include <cstring>

bool HLogChannel::SetEnabled(bool on)
{
    const bool was = IsEnabled();
    m_flags = on ? (m_flags | kEnabled) : (m_flags & ~kEnabled);
    return was;
}

int HLogChannel::SetPath(const char* path)
{
    if (path == nullptr || *path == '\0' || std::strlen(path) >= kLogPathSize || m_mode != kFileMode)
        return -1;
    if (std::strcmp(path, m_path) != 0) {
        Close();
        std::strcpy(m_path, path);
    }
    return 1;
}

int HLogChannel::SetMode(int32_t mode)
{
    if (m_number >= 100) {
        if (mode != kFileMode)
            return -1;
        const int32_t previous = m_mode;
        m_mode = mode;
        return previous;
    }
    if (mode == kFileMode && m_mode == kFileMode)
        return 1;
    if (m_mode == kFileMode)
        Close();
    m_mode = mode;
    return 0;
}

void HLogChannel::Close()
{
    CloseLogFile(m_slot);
    m_slot = -1;
    m_path[0] = '\0';
}

int HLogChannel::Write(const char* format, va_list args)
{
    if (!IsEnabled() || m_mode != kFileMode)
        return -1;
    HBasicString<> message;
    message.FormatV(format, args);
    return WriteMessage(message);
}

int HLogChannel::WriteMessage(const HBasicString<>& message)
{
    if (!IsEnabled() || m_mode != kFileMode)
        return -1;
    if (m_slot < 0 && (m_slot = OpenLogFile(m_path)) < 0)
        return -1;
    HBasicString<> line;
    FormatLogPrefix(line, m_levelText);
    line.Append(message);
    AppendLineEnd(line);
    return WriteLogFile(m_slot, line.GetText(), line.GetLength()) ? 0 : -1;
}

// Lines end in CR LF; a message's own final line feed is replaced, not doubled.
// Channel 2 writes its lines exactly as given.
void HLogChannel::AppendLineEnd(HBasicString<>& line) const
{
    if (m_number == 2)
        return;
    if (line.GetLength() >= 2 && line.GetLastChar() == '\n')
        line.SetLength(line.GetLength() - 1);
    line += "\r\n";
}
