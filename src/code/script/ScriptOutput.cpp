// Page text output of the template language (see ScriptOutput.h) and the
// default behaviour of the host's output hooks.
#include "script/ScriptOutput.h"

#include <cstdio>
#include <cstring>

#include "TXTools/HException.h"
#include "TXTools/HPageOutput.h"
#include "script/HScriptHost.h"

void WriteOutput(const char* text, int length)
{
    if (length > 0)
        GetPageOutput().Write(text, length);
}

void WriteOutput(const char* text)
{
    WriteOutput(text, static_cast<int>(std::strlen(text)));
}

void WriteNumber(long number)
{
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%ld", number);
    WriteOutput(digits, length);
}

void WriteHtmlEscaped(const char* text, int length)
{
    int runStart = 0;
    for (int i = 0; i < length; ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        WriteOutput(text + runStart, i - runStart);
        WriteOutput(entity);
        runStart = i + 1;
    }
    WriteOutput(text + runStart, length - runStart);
}

bool HScriptHost::AcceptElement(HObject*, const char*)
{
    return true;
}

void HScriptHost::WriteEscaped(const char* text, int length)
{
    WriteHtmlEscaped(text, length);
}

void HScriptHost::WritePlainText(const char* text, const char*)
{
    WriteHtmlEscaped(text, static_cast<int>(std::strlen(text)));
}

namespace {
HScriptHost* g_host = nullptr;
constexpr int kNoHost = 501;
} // namespace

HScriptHost& GetScriptHost()
{
    if (!g_host)
        HTHROW(HServerException, kNoHost);
    return *g_host;
}

void SetScriptHost(HScriptHost* host)
{
    g_host = host;
}
