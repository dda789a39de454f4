// The command object "Cloud" (see HCloudCommand.h).
#include "QV/command/HCloudCommand.h"

#include <string>

#include "TXTools/charset/ByteEncodings.h"

namespace {

// Compares plain byte ranges, so the locale has no say and every byte of a multibyte character is
// encoded.
bool IsAsciiLetterOrDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

const HValue* HCloudCommand::Call(const char* method, HArgs& args)
{
    // The names scripts call; a new method must be entered here to be reachable through Call.
    static const HCommandMethod<HCloudCommand> table[] = {
        {"GetService", 0, &HCloudCommand::GetService},
        {"IsEnabledPublicUrl", 0, &HCloudCommand::IsEnabledPublicUrl},
        {"EncodeLoginAccountForSlash", 0, &HCloudCommand::EncodeLoginAccountForSlash},
        {"IsInsecureAccess", 0, &HCloudCommand::IsInsecureAccess},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HCloudCommand::GetService(HArgs&)
{
    return CommandNull();
}

const HValue* HCloudCommand::IsEnabledPublicUrl(HArgs&)
{
    return CommandNull();
}

const HValue* HCloudCommand::EncodeLoginAccountForSlash(HArgs& args)
{
    const HBasicString<> account = CommandArgText(args, 0);
    const std::string text = account.GetText();
    // Three characters per byte is the longest result, when every byte becomes "%XX". The resize
    // then cuts to the length written: "a b" reserves 9 and keeps the 5 of "a%20b". An empty
    // account stays empty.
    std::string encoded(text.size() * 3, '\0');
    encoded.resize(PercentEncodeInto(encoded.data(), text.data(), text.size(), &IsAsciiLetterOrDigit, false));
    return CommandText(encoded.c_str());
}

const HValue* HCloudCommand::IsInsecureAccess(HArgs&)
{
    return CommandNull();
}
