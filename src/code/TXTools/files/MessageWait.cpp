// nanosleep, resumed after signals so the whole pause is kept.
#include "TXTools/files/MessageWait.h"

#include <cerrno>
#include <ctime>

void PumpMessagesAndWait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec rest{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
