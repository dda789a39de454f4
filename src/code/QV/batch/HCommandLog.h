// HCommandLog: the log of a command-line run. A main file collects the lines
// of every run and is rotated by size; an optional second file (the result
// log) holds the current run only; the console gets information lines while
// echo is on and error lines always. File lines carry "[prefix date time] ";
// every text ends in CR LF, in the files and on the console alike.
#pragma once

#include <cstdarg>

#include "TXTools/files/HFile.h"
#include "TXTools/strings/HBasicString.h"

class HException;

class HCommandLog {
public:
    HCommandLog() = default;
    HCommandLog(const HCommandLog&) = delete;
    HCommandLog& operator=(const HCommandLog&) = delete;
    virtual ~HCommandLog();

    virtual void SetEcho(int on) { m_echo = on; }
    virtual int GetEcho() const { return m_echo; }
    // Off for a job run inside a request, whose standard output is the
    // response: nothing then goes to the console, errors included.
    void SetConsoleEnabled(bool on) { m_console = on; }
    // Opens the main file with mode (HFile flags), trying every 10 ms for
    // waitSeconds (once when below 1). An open main file answers whether its
    // path is path. With withSecond the result log <path without extension>
    // secondSuffix is created empty; false when it cannot be (the main file
    // stays open). Failures are reported on the console only.
    virtual bool Open(const char* path, uint32_t mode, int waitSeconds, int withSecond, const char* secondSuffix);
    virtual bool IsOpen() const { return m_main.IsOpen(); }
    virtual void CloseSecond();
    virtual void Close();
    // Copies a main file of maxSize bytes or more to <base>_YYYYMMDDhhmmss.log,
    // empties it and keeps generations - 1 such copies; false when the file
    // is closed or the copy failed (the file is then left as it was).
    virtual bool Rotate(int64_t maxSize, int generations);
    // Writes text (given its line end in place) to the files and, by
    // consoleMode, to the console: > 0 always, 0 while echo is on, < 0 never.
    virtual void Write(const char* prefix, HBasicString<>& text, int consoleMode);
    virtual void WriteConsole(HBasicString<>& text);
    virtual void Printf(const char* prefix, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void PrintError(int withSystemError, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual void PrintException(const HException* e, const char* prefix, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Ends text with exactly one CR LF unless it has one; an empty text
    // throws HInvalidArgumentException.
    virtual void EnsureLineEnd(HBasicString<>& text);
    // Waits ms milliseconds; always true (there are no window messages).
    virtual bool Wait(int ms);

    const HBasicString<>& GetPath() const { return m_main.GetFilePath(); }

private:
    void WriteLine(HFile& file, const char* prefix, const HBasicString<>& text);

    HFile m_main;
    HFile m_second;
    int m_echo = 1;
    bool m_console = true;
};

// "Error : " and the formatted message; with withSystemError and a pending
// errno, also the error number and the system's text for it.
void FormatSystemError(HBasicString<>& out, int withSystemError, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void FormatSystemErrorV(HBasicString<>& out, int withSystemError, const char* format, va_list args);
// "Error : " and the formatted message, then the exception's message.
void FormatExceptionText(HBasicString<>& out, const HException* e, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void FormatExceptionTextV(HBasicString<>& out, const HException* e, const char* format, va_list args);
