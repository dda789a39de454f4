// The once-only records of credential requests (see HPApiReplayGuard.h).
// A record's name is "<expires>-<key>": the key alone decides a replay (a
// replayed body has the same Expires), the number lets the clearing judge a
// record by its name.
#include "QV/papi/HPApiReplayGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "TXTools/crypto/Sha256.h"
#include "platform/DirectoryEntries.h"

HBasicString<> HPApiReplayGuard::MakeKey(const char* user, const char* created, const char* nonce, const char* body,
                                         int bodyLength)
{
    HSha256Context context;
    Sha256Init(context);
    // Each part ends with a zero byte, so no two splits give the same input.
    for (const char* part : {user, created, nonce}) {
        const std::string text = part ? part : "";
        Sha256Update(text.c_str(), static_cast<unsigned>(text.size() + 1), context);
    }
    if (body && bodyLength > 0)
        Sha256Update(body, static_cast<unsigned>(bodyLength), context);
    unsigned char digest[kSha256DigestSize];
    Sha256Final(digest, context);
    static const char kHex[] = "0123456789abcdef";
    HBasicString<> key;
    for (unsigned char byte : digest) {
        const char pair[3] = {kHex[byte >> 4], kHex[byte & 15], 0};
        key += pair;
    }
    return key;
}

bool HPApiReplayGuard::Accept(const HBasicString<>& key, time_t expires, time_t now)
{
    if (m_folder.IsEmpty() || key.IsEmpty())
        return false;
    if (mkdir(m_folder.GetText(), 0700) != 0 && errno != EEXIST)
        return false;
    ClearExpired(now);
    const std::string path =
        std::string(m_folder.GetText()) + "/" + std::to_string(static_cast<long long>(expires)) + "-" + key.GetText();
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

void HPApiReplayGuard::ClearExpired(time_t now)
{
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(m_folder.GetText(), "*-*", entries) != 0)
        return;
    for (const DirectoryEntry& entry : entries) {
        char* end = nullptr;
        const long long expires = std::strtoll(entry.name.c_str(), &end, 10);
        if (!entry.isDirectory && end && *end == '-' && expires < now)
            unlink((std::string(m_folder.GetText()) + "/" + entry.name).c_str());
    }
}
