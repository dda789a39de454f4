// The administrator password set from the command line (see AdminPassword.h).
#include "QVObject/admin/AdminPassword.h"

#include <openssl/rand.h>

#include <string>

#include "QVObject/admin/HQVAdminData.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/PasswordDigest.h"

namespace {

constexpr int kNoRandomness = 1;
constexpr int kPasswordLength = 16;
// Letters and digits without those read alike (0 O, 1 l I), so that the
// password can be typed from the screen: 16 of 57 give about 93 bits.
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;

void MakeRandomPassword(HBasicString<>& password)
{
    std::string text;
    // Bytes at or above the largest multiple of the alphabet's size are
    // passed over, so that every character is equally likely.
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    while (text.size() < kPasswordLength) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            HTHROW(HToolsException, kNoRandomness);
        for (const unsigned char byte : bytes) {
            if (byte < kLimit && text.size() < kPasswordLength)
                text += kAlphabet[byte % kAlphabetSize];
        }
    }
    password = text.c_str();
}

void StorePassword(HQVAdminData& data, const char* password, int32_t setTime)
{
    HBasicString<> digest;
    if (!MakePasswordDigest(digest, password))
        HTHROW(HToolsException, kNoRandomness);
    data.SetPassword(digest.GetText(), setTime);
    data.Save();
}

} // namespace

bool SetFirstAdminPassword(HBasicString<>& password, int32_t setTime)
{
    HQVAdminData data;
    if (!data.GetPasswordDigest().IsEmpty())
        return false;
    MakeRandomPassword(password);
    StorePassword(data, password.GetText(), setTime);
    return true;
}

bool SetAdminPassword(const char* password, int32_t setTime)
{
    if (!password || !*password)
        return false;
    HQVAdminData data;
    StorePassword(data, password, setTime);
    return true;
}
