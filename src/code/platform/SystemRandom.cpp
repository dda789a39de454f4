// getrandom in a loop: a call may be interrupted by a signal or return fewer
// bytes than asked (above 256 bytes), and both only mean "ask again".
#include "platform/SystemRandom.h"

#include <cerrno>
#include <sys/random.h>

bool FillSystemRandom(void* buffer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
