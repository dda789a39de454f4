// Comparison of secrets (form keys, digests, signatures) whose time does not
// depend on where two texts differ, so that a forged value cannot be found
// byte by byte by timing the answers. Only the length may show.
#pragma once

// True when both texts are non-null and equal byte for byte.
bool SameSecret(const char* a, const char* b);
