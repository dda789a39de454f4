// Page text output of the template language (see ScriptOutput.h).
#include "script/ScriptOutput.h"

#include <cstdio>
#include <cstring>

#include "TXTools/HPageOutput.h"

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
