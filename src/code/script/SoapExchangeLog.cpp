// The SOAP exchange log (see SoapExchangeLog.h). The request time is written
// as the C library's asctime writes it, with English names whatever the
// locale, so that the log reads the same on every installation. Passwords,
// tokens and secrets in the exchanged XML are masked before they are written.
#include "script/SoapExchangeLog.h"

#include <cstdio>
#include <cstring>

#include "TXTools/files/FileOperations.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int kLogOpenSeconds = 10;

bool IsSet(const char* text)
{
    return text && text[0];
}

// "Tue Mar  5 10:20:30 2024": 24 characters of local time.
HBasicString<> AsciiTime(time_t time)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm fields {};
    localtime_r(&time, &fields);
    HBasicString<> text;
    text.Format("%s %s %2d %02d:%02d:%02d %d", kDays[fields.tm_wday], kMonths[fields.tm_mon], fields.tm_mday,
                fields.tm_hour, fields.tm_min, fields.tm_sec, fields.tm_year + 1900);
    return text;
}

bool NamesSecret(const char* name, int length)
{
    static const char* const kWords[] = {"password", "passwd", "token", "secret"};
    HBasicString<> lower(name, length);
    lower.MakeLower();
    for (const char* word : kWords) {
        if (lower.Find(word) >= 0)
            return true;
    }
    return false;
}

} // namespace

HBasicString<0, char> MaskSecretElements(const char* text, int length)
{
    HBasicString<0, char> masked;
    int copied = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '<' || i + 1 >= length || text[i + 1] == '/' || text[i + 1] == '?' || text[i + 1] == '!')
            continue;
        int nameEnd = i + 1;
        while (nameEnd < length && !std::strchr(" \t\r\n/>", text[nameEnd]))
            ++nameEnd;
        const char* tagEnd = static_cast<const char*>(std::memchr(text + nameEnd, '>', length - nameEnd));
        if (!tagEnd || tagEnd[-1] == '/' || !NamesSecret(text + i + 1, nameEnd - i - 1))
            continue;
        const int contentStart = static_cast<int>(tagEnd - text) + 1;
        int contentEnd = contentStart;
        while (contentEnd < length && text[contentEnd] != '<')
            ++contentEnd;
        if (contentEnd == contentStart)
            continue;
        masked.Append(text + copied, contentStart - copied);
        masked.Append("***");
        copied = contentEnd;
        i = contentEnd - 1;
    }
    masked.Append(text + copied, length - copied);
    return masked;
}

void WriteSoapExchangeLog(const HSoapExchange& exchange)
{
    if (!IsSet(exchange.logFile))
        return;
    if (IsSet(exchange.logAccount) && exchange.loginAccount && StrICmp(exchange.loginAccount, exchange.logAccount) != 0)
        return;
    HFile file;
    const uint32_t flags = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                           HFile::OpenAppend | HFile::ShareDenyWrite;
    if (!OpenFileWithTimeout(file, exchange.logFile, flags, nullptr, kLogOpenSeconds))
        return;
    HBasicString<0, char> entry;
    entry.Format("=== SOAP Request === %s\n", AsciiTime(exchange.requestTime).GetText());
    entry.Append(MaskSecretElements(exchange.requestBody ? exchange.requestBody : "",
                                    exchange.requestBody ? exchange.requestLength : 0));
    entry.Append("\n\n");
    HBasicString<0, char> heading;
    heading.Format("=== SOAP Response === %f (%f)\n", exchange.processingSeconds, exchange.totalSeconds);
    entry.Append(heading);
    const char* response = exchange.response ? exchange.response : "";
    entry.Append(MaskSecretElements(response, static_cast<int>(std::strlen(response))));
    entry.Append("\n\n");
    try {
        file.Write(entry.GetText(), entry.GetLength());
        file.Close();
    } catch (const HFileException&) {
        // A full disk loses this entry, never the response.
    }
}
