// Message formats of the exception family. The decision whether a system
// error is pending is taken once, from errno as it stands when the message
// is formatted, and errno is read before anything else can change it.
#include "TXTools/process/HException.h"

#include <cstdio>

#include "TXTools/process/SystemError.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/LastError.h"

namespace {

// The pending system error at the moment of formatting, with its names.
struct PendingError {
    // Members are initialised in declaration order, so the code is captured before text is filled
    // and before the constructor body runs.
    int code = GetLastSystemError();
    char text[1024] = {};

    PendingError()
    {
        // Without a pending error the text stays empty, and the formatters below leave the error
        // part out.
        if (code != 0)
            FormatSystemErrorText(code, text, sizeof text);
    }
    const char* Name() const { return LookupErrorName(code); }
};

// Leaves the buffer holding an empty string should formatting fail; with size 0 it is not touched
// at all.
void Clear(char* buffer, size_t size)
{
    if (size > 0)
        buffer[0] = '\0';
}

}  // namespace

void HException::GetMessage(char* buffer, size_t size) const
{
    // Must stay the first statement: the calls after it could change errno.
    const PendingError error;
    const char* name = GetName();
    Clear(buffer, size);
    if (m_sourceFile != nullptr) {
        const char* file = FindFileNamePart(m_sourceFile);
        if (error.code != 0)
            std::snprintf(buffer, size, "%s occurred (%s:%d), Error(%d:%s:%d) %s", name, file, m_line, error.code,
                          error.Name(), error.code, error.text);
        else
            std::snprintf(buffer, size, "%s occurred (%s:%d)", name, file, m_line);
    } else if (error.code != 0) {
        std::snprintf(buffer, size, "%s occurred, Error(%d:%s:%ld) %s", name, error.code, error.Name(),
                      static_cast<long>(error.code), error.text);
    } else {
        std::snprintf(buffer, size, "%s occurred", name);
    }
}

// Reports the exception's own code and does not consult errno: code 7 without a source file ends
// in "occurred, Code(7)".
void HToolsException::GetMessage(char* buffer, size_t size) const
{
    Clear(buffer, size);
    if (GetSourceFile() != nullptr)
        std::snprintf(buffer, size, "%s occurred (%s:%d), Code(%d)", GetName(), FindFileNamePart(GetSourceFile()),
                      GetLine(), m_code);
    else
        std::snprintf(buffer, size, "%s occurred, Code(%d)", GetName(), m_code);
}

void HFileException::GetMessage(char* buffer, size_t size) const
{
    const PendingError error;
    const char* name = GetName();
    // The cause belongs to the exception, so all four forms print it, whether or not a system
    // error is pending.
    const char* cause = GetFileExceptionCauseName(m_cause);
    Clear(buffer, size);
    if (GetSourceFile() != nullptr) {
        const char* file = FindFileNamePart(GetSourceFile());
        if (error.code != 0)
            std::snprintf(buffer, size, "%s occurred (%s:%d), Cause(%d:%s) Error(%d:%s:%d) %s", name, file, GetLine(),
                          m_cause, cause, error.code, error.Name(), error.code, error.text);
        else
            std::snprintf(buffer, size, "%s occurred (%s:%d), Cause(%d:%s)", name, file, GetLine(), m_cause, cause);
    } else if (error.code != 0) {
        // The cast matches the %ld in this format; the form with a source file prints the same
        // code through %d.
        std::snprintf(buffer, size, "%s occurred, Cause(%d:%s) Error(%d:%s:%ld) %s", name, m_cause, cause, error.code,
                      error.Name(), static_cast<long>(error.code), error.text);
    } else {
        std::snprintf(buffer, size, "%s occurred, Cause(%d:%s)", name, m_cause, cause);
    }
}
