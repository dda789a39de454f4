// Test helper: a shared-login cookie value as another application of the
// site makes it, by the Python reference on its base64 and hmac.
#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>

#include "PythonReference.h"

inline std::string OpenAuthValue(const std::string& account, const std::string& kind, int64_t expires,
                                 const std::string& secret = "shared secret", const std::string& domain = "")
{
    picojson::object make;
    make["account"] = picojson::value(account);
    make["domain"] = picojson::value(domain);
    make["kind"] = picojson::value(kind);
    make["expires"] = picojson::value(static_cast<double>(expires));
    make["secret"] = picojson::value(secret);
    picojson::object input;
    input["make"] = picojson::value(make);
    std::string value = RunPythonReference("openauth_reference.py", picojson::value(input).serialize());
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}
