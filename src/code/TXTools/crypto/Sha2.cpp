// The size-selected SHA-2 interface over the shared digest context.
#include "TXTools/crypto/Sha2.h"

#include "TXTools/process/HException.h"

int Sha2Init(HSha2Context& context, int size)
{
    switch (size) {
    case 32:
    case 256: context.Init(HDigestAlgorithm::SHA256); return 0;
    case 48:
    case 384: context.Init(HDigestAlgorithm::SHA384); return 0;
    case 64:
    case 512: context.Init(HDigestAlgorithm::SHA512); return 0;
    default: return 1;
    }
}

void Sha2Update(const void* data, int length, HSha2Context& context)
{
    if (length < 0)
        HTHROW(HInvalidArgumentException);
    context.Update(data, length);
}

void Sha2Final(unsigned char* out, HSha2Context& context)
{
    context.Final(out);
}
