// errno and strerror_r behind the last-error interface. glibc offers the GNU
// strerror_r (returns the text) or the XSI one (fills the buffer); the two
// overloads below accept either, so the choice of feature macros is irrelevant.
#include "platform/LastError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// GNU form: the text may be a static string instead of our buffer.
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }
// XSI form: 0 on success with the text in the buffer.
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }

}  // namespace

int GetLastSystemError() { return errno; }

void FormatSystemErrorText(int code, char* buffer, size_t size)
{
    if (size == 0)
        return;
    const int saved = errno;
    char scratch[256] = {};
    const char* text = TextOf(strerror_r(code, scratch, sizeof scratch), scratch);
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    errno = saved;
}
