// MD5 through the shared digest context; the buffer forms are one-shot calls.
#include "TXTools/crypto/MD5.h"

void MD5Init(HMD5Context& context)
{
    context.Init(HDigestAlgorithm::MD5);
}

void MD5Update(HMD5Context& context, const void* data, unsigned int length)
{
    context.Update(data, length);
}

void MD5Final(unsigned char out[kMD5DigestSize], HMD5Context& context)
{
    context.Final(out);
}

void MD5(unsigned char out[kMD5DigestSize], const void* data, int length)
{
    DigestBuffer(HDigestAlgorithm::MD5, data, length, out);
}

void MD5Hex(HBasicString<>& out, const void* data, int length)
{
    DigestHex(HDigestAlgorithm::MD5, out, data, length, false);
}
