// The process-wide user folder text; an empty string until the server sets
// it, so nothing is built at static initialisation beyond a null buffer.
#include "TXTools/files/UserDirectory.h"

#include "TXTools/files/PathNames.h"

namespace {

HBasicString<>& UserDirectory()
{
    static HBasicString<> folder;
    return folder;
}

}  // namespace

const HBasicString<>& GetUserDirectory()
{
    return UserDirectory();
}

void SetUserDirectory(const char* folder)
{
    HBasicString<>& stored = UserDirectory();
    stored = folder ? folder : "";
    if (!stored.IsEmpty() && !EndsWithPathSeparator(stored))
        stored.Append("/", 1);
}
