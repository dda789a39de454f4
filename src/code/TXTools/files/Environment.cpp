// The cache is a case-sensitive string map built on first use, so a process
// that never reads the environment pays nothing for it.
#include "TXTools/files/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TXTools/collections/HHashMapStringToString.h"

namespace {

HHashMapStringToString& Cache()
{
    static HHashMapStringToString cache;
    return cache;
}

}  // namespace

const char* GetEnv(const char* name, HBasicString<>& value)
{
    if (!name) {
        value.Empty();
        return nullptr;
    }
    if (Cache().Lookup(name, value))
        return value.GetText();
    const char* raw = std::getenv(name);
    if (!raw) {
        value.Empty();
        return nullptr;
    }
    value.Assign(raw);
    value.RepairUTF8();
    Cache().SetAt(name, value);
    return value.GetText();
}

int PutEnv(const char* assignment)
{
    const char* equals = assignment ? std::strchr(assignment, '=') : nullptr;
    if (!equals || equals == assignment) {
        errno = EINVAL;
        return -1;
    }
    const HBasicString<> name(assignment, static_cast<int>(equals - assignment));
    const char* value = equals + 1;
    Cache().SetAt(name, value);
    return *value ? setenv(name, value, 1) : unsetenv(name);
}
