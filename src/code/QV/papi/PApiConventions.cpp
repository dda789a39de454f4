// The shared return value and the fault's parameter name (see
// PApiConventions.h).
#include "QV/papi/PApiConventions.h"

#include "TXTools/process/HException.h"

namespace papi {
namespace {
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

}  // namespace papi
