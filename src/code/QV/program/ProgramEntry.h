// The process entry of qv, shared by the program and by test programs that
// run it with their own page runner: set-up of the process, the server run
// and the exit code.
#pragma once

// The build number that "qv -v" prints.
constexpr const char* kBuildNumber = "10851";

// True when REQUEST_METHOD exists, also when it is empty.
bool IsCgiRequest();
// Registers the applications' stored classes, so that the stores can make
// their objects by class name (the object model's own classes register
// themselves before main).
void RegisterStoredClasses();
class HQVServer;

// The whole process: returns its exit code.
int RunProgram(int argc, char** argv);
// The process after the version query, with the given server object (the
// console tools bring their own): set-up, the run, the exit code.
int RunServerProgram(HQVServer& server, int argc, char** argv);
