// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function.
#include "QV/program/NotifyHooks.h"

#include "QVObject/notify/MessageReadStatus.h"

void InstallNotifyHooks()
{
    BindMessageStatusServices();
}
