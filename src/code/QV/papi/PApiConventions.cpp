// The shared return value and the fault's parameter name (see
// PApiConventions.h).
#include "QV/papi/PApiConventions.h"

#include <fstream>
#include <iterator>
#include <string>

#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/LocalTime.h"

namespace papi {
namespace {
// Holds the process-wide state of an API answer and the conversions its actions share. The cause
// is kept as a bare pointer, not a copy, so the name passed to ThrowParameterError must outlive
// the exception, as a string literal does.
const char* g_errorCause = nullptr;
}  // namespace

HValue& ReturnValue()
{
    static HValue value;
    return value;
}

const char* GetErrorCause()
{
    return g_errorCause;
}

void ThrowParameterError(const char* name, int code, const char* file, int line)
{
    g_errorCause = name;
    throw HQVException(code, file, line);
}

// An invalid bound returns before out is written. Whole seconds are the finest unit passed on.
bool BoundInstant(const HDateTime& bound, int64_t& out)
{
    if (!bound.date.IsValid() || !bound.time.IsValid())
        return false;
    const LocalFields fields{bound.date.year, bound.date.month, bound.date.day,
                             bound.time.hour, bound.time.minute, bound.time.second};
    return LocalToInstant(fields, out);
}

bool ReadFileBase64(const char* path, HBasicString<>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Room for four digits per started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8. The
    // resize then keeps the length really written. An empty file gives empty text and still
    // returns true.
    std::string encoded((bytes.size() + 2) / 3 * 4, '\0');
    encoded.resize(Base64EncodeInto(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), true));
    out = HBasicString<>(encoded.c_str(), static_cast<int>(encoded.size()));
    return true;
}

}  // namespace papi
