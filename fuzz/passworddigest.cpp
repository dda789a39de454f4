// Stored password digests are read from user records and the admin file,
// which an administrator can edit or a damaged store can garble: any text is
// a digest that a password matches or not, never a fault. Only the same
// password matches a digest made from it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"

namespace {

constexpr char kScheme[] = "pbkdf2-sha256$";
// Stored work factors up to the reader's own bound are legal; checking them
// all would leave no time for the rest of the input space.
constexpr long kMaxFuzzedIterations = 2000;

bool IsAffordable(const std::string& stored)
{
    if (stored.compare(0, std::strlen(kScheme), kScheme) != 0)
        return true;
    return std::strtol(stored.c_str() + std::strlen(kScheme), nullptr, 10) <= kMaxFuzzedIterations;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string password = input.TakePart();
    const std::string stored = input.TakePart();
    if (!IsAffordable(stored))
        return 0;
    const bool matched = VerifyPasswordDigest(password.c_str(), stored.c_str());
    FUZZ_CHECK(!matched || !password.empty());
    if (IsLegacyPasswordDigest(stored.c_str()))
        FUZZ_CHECK(stored.size() == 32);
    FUZZ_CHECK(SameSecret(stored.c_str(), stored.c_str()));
    FUZZ_CHECK(SameSecret(password.c_str(), stored.c_str()) == (password == stored));
    return 0;
}
