// umask and setrlimit for the process's privacy (see ProcessPrivacy.h).
#include "platform/ProcessPrivacy.h"

#include <sys/resource.h>
#include <sys/stat.h>

void KeepProcessPrivate()
{
    umask(077);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}
