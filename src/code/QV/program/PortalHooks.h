// The portal's late-bound services, bound once at program start: the
// system's HTTP service, the addresses of the outside services and the
// store operations around a fetch.
#pragma once

void InstallPortalHooks();
