// The program's one binding of late-bound services (see ProgramServices.h).
// The schedule's shell hooks go first: they install whole hook sets, and
// the application's binders then fill in their own fields of those sets.
#include "QV/program/ProgramServices.h"

#include "QV/program/HMyFolderShellServices.h"
#include "QV/program/MessageShellHooks.h"
#include "QV/program/ScheduleHooks.h"
#include "QVObject/message/MessageServiceBindings.h"
#include "QVObject/schedule/ScheduleServiceBindings.h"

void InstallProgramServices()
{
    HMyFolderShellServices::Install();
    InstallScheduleHooks();
    InstallMessageShellHooks();
    BindMessageServices();
    BindScheduleServices();
}
