// getrandom feeds the suffix; no state, so names stay unpredictable across
// processes that start in the same instant.
#include "platform/TempName.h"

#include <cstdint>

#include "platform/SystemRandom.h"

std::string MakeTempName(const char* directory, const char* prefix)
{
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    uint8_t random[8] = {};
    (void)!FillSystemRandom(random, sizeof random);
    std::string name = std::string(directory) + prefix;
    for (uint8_t byte : random)
        name += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return name;
}
