// The process's pseudo-random numbers: the linear congruential generator of
// the Windows C library (0 to 32767), seeded once per process from the
// milliseconds of the current time, so processes started in the same
// millisecond draw the same sequence. For spreading and naming only; anything
// that protects must come from the system's random source instead.
#pragma once

// Seeds the generator the first time it is called; later calls do nothing.
void SeedRandomOnce();
// The next number, 0 to 32767.
int Random();
