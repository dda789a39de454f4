// The conventions every API action follows: the process-wide return value
// that a script method hands back, the name of the parameter at fault that
// the fault page reads, and the error codes of the API. One request per
// process, so both statics need no lock.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HDateTime;

namespace papi {

// Request and authentication faults.
constexpr int kBadRequest = 19101;        // body missing, not XML, no envelope
constexpr int kBadHeader = 19102;         // no action, no or unreadable time stamp
constexpr int kExpired = 19104;           // outside the time window, or replayed
constexpr int kMissingParameter = 19105;  // required parameter missing or unreadable
constexpr int kBadParameter = 19106;      // parameter present but not acceptable
constexpr int kNotAuthenticated = 19108;
constexpr int kModuleOff = 19109;
constexpr int kBadRequestToken = 14011;
constexpr int kPasswordExpired = 14204;

// The value the last method call returned; overwritten by the next.
HValue& ReturnValue();
// The parameter named in the fault answer; null until an action sets it.
const char* GetErrorCause();
// The whole file as base64 (standard alphabet, padded, no line breaks);
// false when it cannot be opened for reading.
bool ReadFileBase64(const char* path, HBasicString<>& out);
// A date-time read from a request as seconds since 1970 (read as the
// server's local time); false for an absent or invalid one.
bool BoundInstant(const HDateTime& bound, int64_t& out);
// Sets the cause, then throws HQVException code (19105 or 19106).
[[noreturn]] void ThrowParameterError(const char* name, int code, const char* file, int line);

}  // namespace papi

#define PAPI_PARAMETER_ERROR(name, code) ::papi::ThrowParameterError(name, code, __FILE__, __LINE__)
