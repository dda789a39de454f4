// Digest contexts over OpenSSL EVP. Algorithms are fetched explicitly once and
// kept for the process: the implicit fetch behind EVP_md5() and friends would
// look the provider up again on every initialisation.
#include "TXTools/crypto/HDigestContext.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/HexDigits.h"

#include <cstring>

#include <openssl/evp.h>

namespace {

// Turns an algorithm into a fetched EVP_MD and uses it either for a one-shot digest or for a
// context driven through Init, Update and Final. A context counts as running while its EVP_MD_CTX
// carries an algorithm: Init sets that state, Final clears it with a reset, and Update and Final
// throw without it. The EVP_MD_CTX is allocated at the first Init and reused until the destructor
// frees it.
const char* AlgorithmName(HDigestAlgorithm algorithm)
{
    switch (algorithm) {
    case HDigestAlgorithm::MD5: return "MD5";
    case HDigestAlgorithm::SHA256: return "SHA256";
    case HDigestAlgorithm::SHA384: return "SHA384";
    case HDigestAlgorithm::SHA512: return "SHA512";
    }
    return "";
}

} // namespace

const EVP_MD* GetDigestAlgorithm(HDigestAlgorithm algorithm)
{
    // Indexed by the enumerator's value, so the array needs a slot for each HDigestAlgorithm. A
    // failed fetch leaves its slot null, and the next call tries again.
    static EVP_MD* fetched[4] = {};
    EVP_MD*& md = fetched[static_cast<int>(algorithm)];
    if (md == nullptr)
        md = EVP_MD_fetch(nullptr, AlgorithmName(algorithm), nullptr);
    if (md == nullptr)
        HTHROW(HBadAllocException);
    return md;
}

void DigestBuffer(HDigestAlgorithm algorithm, const void* data, int length, unsigned char* out)
{
    if (length < 0)
        HTHROW(HInvalidArgumentException);
    if (!EVP_Digest(data, length, out, nullptr, GetDigestAlgorithm(algorithm), nullptr))
        HTHROW(HBadAllocException);
}

void DigestHex(HDigestAlgorithm algorithm, HBasicString<>& out, const void* data, int length, bool upper)
{
    // Resolved here because DigestBuffer throws on a negative length.
    if (length < 0)
        length = data == nullptr ? 0 : static_cast<int>(std::strlen(static_cast<const char*>(data)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    DigestBuffer(algorithm, data, length, digest);
    AssignHexDigits(out, digest, EVP_MD_get_size(GetDigestAlgorithm(algorithm)), upper);
}

HDigestContext::~HDigestContext()
{
    EVP_MD_CTX_free(m_context);
}

void HDigestContext::Init(HDigestAlgorithm algorithm)
{
    const EVP_MD* md = GetDigestAlgorithm(algorithm);
    if (m_context == nullptr && (m_context = EVP_MD_CTX_new()) == nullptr)
        HTHROW(HBadAllocException);
    if (!EVP_DigestInit_ex(m_context, md, nullptr)) {
        // The reset drops an algorithm that a failed start may have left behind, so IsRunning
        // answers false afterwards.
        EVP_MD_CTX_reset(m_context);
        HTHROW(HBadAllocException);
    }
}

void HDigestContext::Update(const void* data, size_t length)
{
    CheckRunning();
    if (!EVP_DigestUpdate(m_context, data, length))
        HTHROW(HBadAllocException);
}

void HDigestContext::Final(unsigned char* out)
{
    CheckRunning();
    // The result is held back until after the reset, so a failing Final also ends the digest
    // before it throws.
    const bool done = EVP_DigestFinal_ex(m_context, out, nullptr);
    EVP_MD_CTX_reset(m_context);
    if (!done)
        HTHROW(HBadAllocException);
}

bool HDigestContext::IsRunning() const
{
    return m_context != nullptr && EVP_MD_CTX_get0_md(m_context) != nullptr;
}

int HDigestContext::GetSize() const
{
    return IsRunning() ? EVP_MD_CTX_get_size(m_context) : 0;
}

void HDigestContext::CheckRunning() const
{
    if (!IsRunning())
        HTHROW(HInvalidArgumentException);
}
