// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function below.
#include "QV/program/NotifyHooks.h"

void InstallNotifyHooks()
{
}
