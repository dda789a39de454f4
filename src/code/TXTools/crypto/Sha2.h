// SHA-2 digests chosen by their size: SHA-256, SHA-384 or SHA-512
// (FIPS 180-4), for callers that take the digest size as a parameter.
#pragma once

#include "TXTools/crypto/HDigestContext.h"

using HSha2Context = HDigestContext;

// size 32 or 256: SHA-256; 48 or 384: SHA-384; 64 or 512: SHA-512. Returns 0,
// or 1 for any other size, leaving the context untouched.
int Sha2Init(HSha2Context& context, int size);
// Throws HInvalidArgumentException for a negative length.
void Sha2Update(const void* data, int length, HSha2Context& context);
// Writes 32, 48 or 64 bytes, as Sha2Init selected.
void Sha2Final(unsigned char* out, HSha2Context& context);
