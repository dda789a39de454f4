// Runs a test body in a forked child whose files may grow to at most a given
// size: the stand-in for a full disk. SIGXFSZ is ignored there, so a write
// past the limit fails with EFBIG after writing what fits.
#pragma once

#include <functional>
#include <sys/resource.h>

// The child's exit code: body's result; -1 when the child could not be
// started or did not exit normally.
int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body);
