// The bulletin box names that the clean-up methods of the Message command
// read from the request ("GID" of DeleteAll and GetDeleteCount): any bytes
// parse without harm, and a name is taken exactly when it is "-1", "0", or
// "G" or "F" followed by nothing but decimal digits whose value fits 32
// bits, with that value as the group or category (an independent reading of
// the digits, in 64 bits).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/message/OldMessageDeletion.h"

namespace {

// The digits' value, or -1 when the text is empty, holds anything else or
// exceeds 32 bits.
int64_t DigitsValue(const std::string& digits)
{
    if (digits.empty())
        return -1;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > 0xFFFFFFFFLL)
            return -1;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The request's text ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = text.substr(0, text.find('\0'));
    BulletinBoxName box;
    const bool taken = ParseBulletinBoxName(name.c_str(), box);
    const int64_t number = name.empty() ? -1 : DigitsValue(name.substr(1));
    if (name == "-1") {
        FUZZ_CHECK(taken && box.kind == 0 && !box.namedGroup);
    } else if (name == "0") {
        FUZZ_CHECK(taken && box.kind == 1 && box.groupID == 0 && !box.namedGroup);
    } else if (!name.empty() && name[0] == 'G' && number >= 0) {
        FUZZ_CHECK(taken && box.kind == 1 && box.namedGroup && box.groupID == number && box.categoryID == 0);
    } else if (!name.empty() && name[0] == 'F' && number >= 0) {
        FUZZ_CHECK(taken && box.kind == 2 && !box.namedGroup && box.categoryID == number && box.groupID == 0);
    } else {
        FUZZ_CHECK(!taken);
    }
    return 0;
}
