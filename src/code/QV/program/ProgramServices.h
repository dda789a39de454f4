// The late-bound services of the application code, bound once at program
// start in one place: the shell's own (request, settings, session, stores)
// and the application's answers to each other's hooks. Whatever stays
// unbound belongs to a part of the system that is not in this program.
#pragma once

// Binds every hook the program can answer; runs before the first request.
void InstallProgramServices();
