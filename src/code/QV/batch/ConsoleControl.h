// The console control handler of batch jobs: SIGINT, SIGTERM and SIGHUP
// (Ctrl-C, a stop by kill, a closed terminal) end this job's maintenance
// window before the process ends, so an interrupted job leaves no window.
#pragma once

// With true, installs the handler for the maintenance window of owner in the
// data folder; the paths are fixed now, since the handler may only make
// system calls. With false, restores the default handling. False when the
// handler could not be installed.
bool InstallConsoleControlHandler(bool install, const char* dataDirectory = nullptr, const char* owner = nullptr);
