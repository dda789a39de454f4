// The hash function and the bucket-count primes of the string-keyed maps.
// The hash takes every byte as signed, so keys with UTF-8 bytes land in the
// same buckets wherever the map is built.
#include "TXTools/collections/HHashMapString.h"

namespace {

// The smallest prime above 2^k for k = 1 to 31.
constexpr uint32_t kPrimes[] = {
    3,        5,        11,        17,        37,        67,        131,       257,
    521,      1031,     2053,      4099,      8209,      16411,     32771,     65537,
    131101,   262147,   524309,    1048583,   2097169,   4194319,   8388617,   16777259,
    33554467, 67108879, 134217757, 268435459, 536870923, 1073741827, 2147483659u,
};

} // namespace

uint32_t HashStringKey(const char* text, bool caseSensitive)
{
    uint32_t hash = 0;
    if (!text)
        return 0;
    for (; *text; ++text) {
        int32_t byte = static_cast<signed char>(*text);
        if (!caseSensitive && byte >= 'A' && byte <= 'Z')
            byte += 'a' - 'A';
        hash = hash * 5 + static_cast<uint32_t>(byte);
    }
    return hash;
}

bool IsOddPrime(uint32_t n)
{
    if (n % 2 == 0)
        return false;
    for (uint64_t divisor = 3; divisor * divisor <= n; divisor += 2)
        if (n % divisor == 0)
            return false;
    return true;
}

uint32_t NextPrime(uint32_t n, bool useTable)
{
    if (useTable) {
        for (uint32_t prime : kPrimes)
            if (prime >= n)
                return prime;
    }
    for (uint64_t candidate = n % 2 ? uint64_t(n) + 2 : uint64_t(n) + 1; candidate < UINT32_MAX; candidate += 2)
        if (IsOddPrime(static_cast<uint32_t>(candidate)))
            return static_cast<uint32_t>(candidate);
    return 0;
}
