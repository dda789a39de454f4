// The program's one binding of late-bound services (see ProgramServices.h).
// The schedule's shell hooks go first: they install whole hook sets, and
// the application's binders then fill in their own fields of those sets.
#include "QV/ProgramServices.h"

#include "QV/HMyFolderShellServices.h"
#include "QV/MessageShellHooks.h"
#include "QV/ScheduleHooks.h"
#include "QVObject/ServiceBindings.h"

void InstallProgramServices()
{
    HMyFolderShellServices::Install();
    InstallScheduleHooks();
    InstallMessageShellHooks();
    BindMessageServices();
    BindScheduleServices();
}
