// One log channel: its number, output path, shared-file slot, mode, on/off
// switch and the level text that starts its lines. The five channels are
// process-wide records reached through the functions of LogChannels.h.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/logs/LogDirectory.h"

#include <cstdarg>
#include <cstdint>

class HLogChannel {
public:
    // The mode in which a channel writes to its path; the other modes write
    // nothing.
    static constexpr int32_t kFileMode = 1;

    constexpr HLogChannel(uint32_t number, const char* levelText, int32_t mode, bool on)
        : m_number(number), m_mode(mode), m_flags(on ? kEnabled : 0), m_levelText(levelText)
    {
    }

    uint32_t GetNumber() const { return m_number; }
    int32_t GetMode() const { return m_mode; }
    const char* GetPath() const { return m_path; }
    bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
    // Returns the previous state.
    bool SetEnabled(bool on);

    // 1 when set, -1 for a null or empty path, one of kLogPathSize bytes or
    // more, or a channel not in file mode. A different path releases the
    // channel's file first; the new one is opened by the next line.
    int SetPath(const char* path);
    // Channels below 100: 1 when file mode is set again, otherwise 0 (leaving
    // file mode releases the file). Channels 100 and up take only file mode:
    // the previous mode, or -1 for any other mode.
    int SetMode(int32_t mode);
    // Releases the channel's file and empties its path.
    void Close();
    // Forgets the slot without releasing it, for when every slot was closed.
    void DetachFile() { m_slot = -1; }

    // Writes one line: prefix, formatted message, CR LF. 0 when written; -1
    // when the channel is off, not in file mode, or its file cannot be opened
    // or written.
    int Write(const char* format, va_list args);
    // The same with a message that is already formatted.
    int WriteMessage(const HBasicString<>& message);

private:
    static constexpr uint32_t kEnabled = 1;

    void AppendLineEnd(HBasicString<>& line) const;

    uint32_t m_number;
    char m_path[kLogPathSize] = {};
    int32_t m_slot = -1;
    int32_t m_mode;
    uint32_t m_flags;
    const char* m_levelText;
};
