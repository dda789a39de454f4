// Page text output of the template language (see ScriptOutput.h).
#include "script/ScriptOutput.h"

#include <charconv>
#include <cstring>

#include "TXTools/process/HPageOutput.h"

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
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    WriteOutput(digits, static_cast<int>(end - digits));
}
