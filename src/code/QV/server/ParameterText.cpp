// Request parameters from a text of pairs (see ParameterText.h).
#include "QV/server/ParameterText.h"

#include <climits>
#include <string>

#include "QV/server/HCGIArgs.h"

namespace {

void SetPair(const std::string& name, const std::string& value, HCGIArgs& args)
{
    if (name.empty())
        return;
    // HValue::Parse reads an int length; longer values are cut there.
    const int length = value.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value.size());
    args.FindOrAdd(name.c_str())->GetValue().Parse(value.c_str(), length);
}

} // namespace

void SetParametersFromText(std::string_view text, HCGIArgs& args)
{
    std::string name, value;
    bool inValue = false;
    for (const char c : text) {
        if (c == '\0')
            break;
        if (c == '&') {
            SetPair(name, value, args);
            name.clear();
            value.clear();
            inValue = false;
        } else if (c == '=' && !inValue) {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
    }
    SetPair(name, value, args);
}
