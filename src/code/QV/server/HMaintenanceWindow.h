// The maintenance window: the "maint" file in the data folder names a daily
// window (line 2, "sh=HHsm=MMeh=HHem=MM") and a text for users (line 3).
// Page requests are refused while the current time lies in the window. The
// reading is a pure function over the file's bytes; the clock and the
// request parameters come from the caller, so the server plugs in its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HMaintenanceWindow {
public:
    // Where the window is published for the error page: the server's
    // request parameters ("SetHour", "SetMinute", "EndHour", "EndMinute",
    // "Text"), each found or added.
    class Parameters {
    public:
        virtual void SetInteger(const char* name, int32_t value) = 0;
        virtual void SetText(const char* name, const char* text) = 0;

    protected:
        ~Parameters() = default;
    };

    // Reads a maintenance file's bytes. False when there is no first line, or
    // when the window is out of range or malformed (a key followed by fewer
    // than two characters): such a file never holds requests off. A missing
    // second line or key reads as 0, so a file of one line covers the day.
    bool Parse(const char* bytes, size_t size);
    // Whether hour:minute lies in the window, both ends included; a window
    // whose end is not after its start passes midnight (equal ends: all day).
    bool Contains(int hour, int minute) const;
    // Puts the four times, and the text when there is one, into parameters.
    void Publish(Parameters& parameters) const;

    // The request's test: true, with the window published, when the file
    // "maint" in dataDirectory exists, reads as a window and that window
    // holds hour:minute (the request's time of day).
    static bool IsMaintenance(const char* dataDirectory, int hour, int minute, Parameters& parameters);

    int32_t GetStartHour() const { return m_startHour; }
    int32_t GetStartMinute() const { return m_startMinute; }
    int32_t GetEndHour() const { return m_endHour; }
    int32_t GetEndMinute() const { return m_endMinute; }
    const HBasicString<>& GetText() const { return m_text; }

private:
    int32_t m_startHour = 0;
    int32_t m_startMinute = 0;
    int32_t m_endHour = 0;
    int32_t m_endMinute = 0;
    HBasicString<> m_text;
};
