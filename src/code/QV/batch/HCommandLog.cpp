// The command-line log. The main file is opened by the caller's mode (a
// batch job denies other processes, which is how a second instance finds the
// job running); rotation copies the file aside and empties it in place, so
// the open descriptor and its share lock stay with the running job.
#include "QV/batch/HCommandLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TXTools/files/FileOperations.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/SystemError.h"

namespace {

// The path without the text from its last "." on (a "." in a folder name
// does not count).
HBasicString<> WithoutExtension(const HBasicString<>& path)
{
    const int dot = path.ReverseFindChar('.');
    const int slash = path.ReverseFindChar('/');
    return dot > slash ? path.Left(dot) : path;
}

char LastByte(const HBasicString<>& text)
{
    return text.IsEmpty() ? '\0' : text.GetText()[text.GetLength() - 1];
}

bool LocalNow(struct tm& out)
{
    const time_t now = std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

// The formatted message with one trailing LF, then one trailing CR, removed.
HBasicString<> FormatMessage(const char* format, va_list args)
{
    HBasicString<> message;
    if (format)
        message.FormatV(format, args);
    if (LastByte(message) == '\n')
        message.Truncate(message.GetLength() - 1);
    if (LastByte(message) == '\r')
        message.Truncate(message.GetLength() - 1);
    return message;
}

bool OpenWithTries(HFile& file, const char* path, uint32_t mode, int tries, HCommandLog& log)
{
    for (int done = 0; done < tries; ++done) {
        if (done > 0 && !log.Wait(10))
            return false;
        if (file.Open(path, mode))
            return true;
    }
    return false;
}

// Whether name is base's name, "_", 14 digits and ".log": a rotated copy.
bool IsRotatedCopy(const std::string& name, const std::string& baseName)
{
    if (name.size() != baseName.size() + 19 || name.compare(0, baseName.size(), baseName) != 0 ||
        name[baseName.size()] != '_' || name.compare(name.size() - 4, 4, ".log") != 0)
        return false;
    return std::all_of(name.begin() + baseName.size() + 1, name.end() - 4,
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

HCommandLog::~HCommandLog()
{
    try {
        Close();
    } catch (const HException&) {
    }
}

bool HCommandLog::Open(const char* path, uint32_t mode, int waitSeconds, int withSecond, const char* secondSuffix)
{
    if (m_main.IsOpen())
        return m_main.GetFilePath().Compare(path ? path : "") == 0;
    const int tries = waitSeconds >= 1 ? waitSeconds * 100 : 1;
    if (!OpenWithTries(m_main, path, mode, tries, *this)) {
        HBasicString<> text;
        FormatSystemError(text, 0, "Failed to open %s", path ? path : "");
        WriteConsole(text);
        return false;
    }
    if (!withSecond || m_second.IsOpen())
        return true;
    if (!secondSuffix || !*secondSuffix)
        return false;
    HBasicString<> second = WithoutExtension(m_main.GetFilePath());
    second += secondSuffix;
    const uint32_t secondMode = (mode & ~(HFile::OpenAppend | HFile::NoTruncate)) | HFile::OpenCreate;
    if (!OpenWithTries(m_second, second.GetText(), secondMode, tries, *this)) {
        HBasicString<> text;
        FormatSystemError(text, 0, "Failed to open %s", second.GetText());
        WriteConsole(text);
        return false;
    }
    m_main.SeekToBegin();
    return true;
}

void HCommandLog::CloseSecond()
{
    if (!m_second.IsOpen())
        return;
    m_second.Flush();
    m_second.Close();
}

void HCommandLog::Close()
{
    CloseSecond();
    if (!m_main.IsOpen())
        return;
    m_main.Flush();
    m_main.Close();
}

bool HCommandLog::Rotate(int64_t maxSize, int generations)
{
    if (!m_main.IsOpen())
        return false;
    if (maxSize <= 0 || m_main.GetLength() < maxSize)
        return true;
    struct tm now {};
    LocalNow(now);
    const HBasicString<> base = WithoutExtension(m_main.GetFilePath());
    HBasicString<> copy;
    copy.Format("%s_%4d%02d%02d%02d%02d%02d.log", base.GetText(), now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min, now.tm_sec);
    m_main.Flush();
    if (!SaveFileCopy(m_main, copy.GetText(), false))
        return false;
    m_main.SetLength(0);
    m_main.Flush();

    const std::filesystem::path basePath(base.GetText());
    const std::string baseName = basePath.filename().string();
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(basePath.parent_path(), error)) {
        if (entry.is_regular_file(error) && IsRotatedCopy(entry.path().filename().string(), baseName))
            copies.push_back(entry.path().string());
    }
    std::sort(copies.begin(), copies.end());
    const size_t keep = generations < 2 ? 0 : static_cast<size_t>(generations - 1);
    for (size_t index = 0; index + keep < copies.size(); ++index)
        DeleteFile(copies[index].c_str());
    return true;
}

void HCommandLog::WriteLine(HFile& file, const char* prefix, const HBasicString<>& text)
{
    struct tm now {};
    LocalNow(now);
    HBasicString<> line;
    if (prefix && *prefix)
        line.Format("[%s %04d-%02d-%02d %02d:%02d:%02d] ", prefix, now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                    now.tm_hour, now.tm_min, now.tm_sec);
    else
        line.Format("[%04d-%02d-%02d %02d:%02d:%02d] ", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                    now.tm_min, now.tm_sec);
    line += text;
    file.Write(line.GetText(), line.GetLength());
}

void HCommandLog::Write(const char* prefix, HBasicString<>& text, int consoleMode)
{
    if (text.IsEmpty())
        return;
    EnsureLineEnd(text);
    if (m_main.IsOpen()) {
        WriteLine(m_main, prefix, text);
        if (m_second.IsOpen())
            WriteLine(m_second, prefix, text);
    }
    if (consoleMode > 0 || (consoleMode == 0 && m_echo))
        WriteConsole(text);
}

void HCommandLog::WriteConsole(HBasicString<>& text)
{
    if (text.IsEmpty() || !m_console)
        return;
    EnsureLineEnd(text);
    std::fwrite(text.GetText(), 1, static_cast<size_t>(text.GetLength()), stdout);
    std::fflush(stdout);
}

void HCommandLog::Printf(const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    text.FormatV(format, args);
    va_end(args);
    Write(prefix, text, 0);
}

void HCommandLog::ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    text.FormatV(format, args);
    va_end(args);
    WriteConsole(text);
}

void HCommandLog::PrintError(int withSystemError, const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    FormatSystemErrorV(text, withSystemError, format, args);
    va_end(args);
    Write(prefix, text, 1);
}

void HCommandLog::PrintException(const HException* e, const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    FormatExceptionTextV(text, e, format, args);
    va_end(args);
    Write(prefix, text, 1);
}

void HCommandLog::EnsureLineEnd(HBasicString<>& text)
{
    if (text.IsEmpty())
        HTHROW(HInvalidArgumentException);
    const int length = text.GetLength();
    if (length >= 2 && text.GetText()[length - 2] == '\r' && text.GetText()[length - 1] == '\n')
        return;
    if (LastByte(text) == '\n') {
        text.Insert(length - 1, "\r");
        return;
    }
    text += "\r\n";
}

bool HCommandLog::Wait(int ms)
{
    PumpMessagesAndWait(ms);
    return true;
}

void FormatSystemErrorV(HBasicString<>& out, int withSystemError, const char* format, va_list args)
{
    const int error = errno;
    const HBasicString<> message = FormatMessage(format, args);
    if (withSystemError && error != 0) {
        char system[1024];
        errno = error;
        FormatLastErrorMessage(system, sizeof system);
        if (message.IsEmpty())
            out.Format("Error : (%ld:%ld) %s", static_cast<long>(error), static_cast<long>(error), system);
        else
            out.Format("Error : %s, (%ld:%ld) %s", message.GetText(), static_cast<long>(error),
                       static_cast<long>(error), system);
        return;
    }
    out = "Error : ";
    out += message;
}

void FormatSystemError(HBasicString<>& out, int withSystemError, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatSystemErrorV(out, withSystemError, format, args);
    va_end(args);
}

void FormatExceptionTextV(HBasicString<>& out, const HException* e, const char* format, va_list args)
{
    const HBasicString<> message = FormatMessage(format, args);
    if (!e) {
        out = "Error : ";
        out += message;
        return;
    }
    char text[1024];
    e->GetMessage(text, sizeof text);
    if (message.IsEmpty())
        out.Format("Error : %s", text);
    else
        out.Format("Error : %s, %s", message.GetText(), text);
}

void FormatExceptionText(HBasicString<>& out, const HException* e, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatExceptionTextV(out, e, format, args);
    va_end(args);
}
