// Temporary file, fsync, rename: the replacement pattern of every file the
// program writes, applied to downloaded mail.
#include "QVObject/mail/ReceivedMailFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "TXTools/process/HException.h"

namespace {

void (*g_recordReply)(const char*) = nullptr;

}  // namespace

void SetReceiveReplyRecorder(void (*record)(const char* reply)) { g_recordReply = record; }

int RetrieveMailToFile(Pop3Client& pop, int messageNumber, const char* finalPath, const char* temporaryPath)
{
    int fd = open(temporaryPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        HTHROW(HServerException, 101);
    }
    bool retrieved = messageNumber >= 0 && pop.Retrieve(static_cast<uint32_t>(messageNumber), fd, nullptr, false);
    bool saved = retrieved && fsync(fd) == 0;
    saved = close(fd) == 0 && saved;
    if (saved) {
        // A mail that cannot be put in place is not received.
        if (rename(temporaryPath, finalPath) != 0) {
            unlink(temporaryPath);
            HTHROW(HServerException, 101);
        }
        return 1;
    }
    if (g_recordReply != nullptr && pop.GetLastReply() != nullptr) {
        g_recordReply(pop.GetLastReply());
    }
    unlink(temporaryPath);
    HTHROW(HMailException, 1103);
}
