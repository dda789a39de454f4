// Secrets sealed with AES-256-GCM (see SecretBox.h). Every buffer that held
// a plain secret or a key is wiped before it is given back.
#include "TXTools/crypto/SecretBox.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "TXTools/strings/HexDigits.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "platform/SystemRandom.h"

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Seals a text into one printable string and opens it again only if its tag matches. SealSecret
// lays out nonce, ciphertext and tag in one buffer that SealBytes fills in place; OpenSecret
// decodes the string, finds the parts by their fixed sizes and passes them to OpenBytes. Both byte
// functions keep the same order: StartCipher takes key, nonce and associated data, Crypt handles
// the payload, and the final step completes or checks the tag. The associated data is not stored
// in the sealed text, so opening needs the same bytes as sealing.
constexpr size_t kPrefixLength = sizeof(kSealedSecretPrefix) - 1;

// A context set up for AES-256-GCM with a 12-byte nonce in the direction
// asked, with the associated data already fed; null when OpenSSL fails.
CipherContext StartCipher(bool encrypt, const unsigned char* key, const unsigned char* nonce, const void* aad,
                          size_t aadLength)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0;
    // The cipher is set first without key or nonce, because the nonce length must be known before
    // the nonce is handed over. The second call passes a null cipher and -1 to keep the cipher and
    // direction already chosen. Associated data goes in through a null output pointer and has to
    // come before the payload.
    const bool ready = context && EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                                                    encrypt ? 1 : 0) == 1 &&
                       EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kSecretNonceBytes, nullptr) == 1 &&
                       EVP_CipherInit_ex(context.get(), nullptr, nullptr, key, nonce, -1) == 1 &&
                       (aadLength == 0 || EVP_CipherUpdate(context.get(), nullptr, &written,
                                                           static_cast<const unsigned char*>(aad),
                                                           static_cast<int>(aadLength)) == 1);
    if (!ready)
        context.reset();
    return context;
}

// An empty payload succeeds without a call to OpenSSL. GCM works as a stream, so the output is
// exactly as long as the input and written is not needed afterwards.
bool Crypt(EVP_CIPHER_CTX* context, const void* in, size_t length, unsigned char* out)
{
    int written = 0;
    return length == 0 ||
           EVP_CipherUpdate(context, out, &written, static_cast<const unsigned char*>(in), static_cast<int>(length)) == 1;
}

} // namespace

bool ParseSecretKey(const char* hex, unsigned char key[kSecretKeyBytes])
{
    return hex && ReadHexDigits(hex, std::strlen(hex), key, kSecretKeyBytes);
}

bool SealBytes(const unsigned char key[kSecretKeyBytes], const unsigned char nonce[kSecretNonceBytes],
               const void* plain, size_t length, const void* aad, size_t aadLength, unsigned char* out,
               unsigned char tag[kSecretTagBytes])
{
    CipherContext context = StartCipher(true, key, nonce, aad, aadLength);
    int written = 0;
    // The tag exists only once the final step has run, so it is read last. GCM adds no padding, so
    // that step writes nothing at out + length.
    return context && Crypt(context.get(), plain, length, out) &&
           EVP_CipherFinal_ex(context.get(), out + length, &written) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kSecretTagBytes, tag) == 1;
}

bool OpenBytes(const unsigned char key[kSecretKeyBytes], const unsigned char nonce[kSecretNonceBytes],
               const void* cipher, size_t length, const void* aad, size_t aadLength,
               const unsigned char tag[kSecretTagBytes], unsigned char* out)
{
    CipherContext context = StartCipher(false, key, nonce, aad, aadLength);
    unsigned char expected[kSecretTagBytes];
    // The control call takes a non-const pointer, so it is given a copy of the tag.
    std::memcpy(expected, tag, kSecretTagBytes);
    int written = 0;
    // The final step compares the tag in constant time.
    const bool opened = context && Crypt(context.get(), cipher, length, out) &&
                        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kSecretTagBytes, expected) == 1 &&
                        EVP_CipherFinal_ex(context.get(), out + length, &written) == 1;
    // Crypt has already written decrypted bytes to out before the tag is checked, so a mismatch
    // must erase them.
    if (!opened)
        OPENSSL_cleanse(out, length);
    return opened;
}

bool IsSealedSecret(const char* text)
{
    return text && std::strncmp(text, kSealedSecretPrefix, kPrefixLength) == 0;
}

bool SealSecret(const unsigned char key[kSecretKeyBytes], const HBasicString<>& plain, const HBasicString<>& aad,
                HBasicString<>& out)
{
    out.Empty();
    const size_t length = static_cast<size_t>(plain.GetLength());
    // For a plain text of 20 bytes this is 12 + 20 + 16 = 48 bytes: the nonce at 0, the ciphertext
    // at 12 and the tag at 32.
    std::vector<unsigned char> sealed(kSecretNonceBytes + length + kSecretTagBytes);
    unsigned char* nonce = sealed.data();
    if (!FillSystemRandom(nonce, kSecretNonceBytes) ||
        !SealBytes(key, nonce, plain.GetText(), length, aad.GetText(), static_cast<size_t>(aad.GetLength()),
                   nonce + kSecretNonceBytes, nonce + kSecretNonceBytes + length))
        return false;
    HByteBuffer text;
    if (!text.AppendText(kSealedSecretPrefix) ||
        !Base64Encode(text, sealed.data(), static_cast<uint32_t>(sealed.size())))
        return false;
    out = HBasicString<>(text.Text(), static_cast<int>(text.length));
    return true;
}

bool OpenSecret(const unsigned char key[kSecretKeyBytes], const char* sealed, const HBasicString<>& aad,
                HBasicString<>& out)
{
    out.Empty();
    if (!IsSealedSecret(sealed))
        return false;
    HByteBuffer bytes;
    const char* encoded = sealed + kPrefixLength;
    Base64Decode(bytes, encoded, static_cast<uint32_t>(std::strlen(encoded)));
    // Fewer than 28 bytes cannot hold a nonce and a tag, and the unsigned subtraction below would
    // wrap around. Exactly 28 bytes is a sealed empty text, with length 0.
    if (bytes.length < kSecretNonceBytes + kSecretTagBytes)
        return false;
    const size_t length = bytes.length - kSecretNonceBytes - kSecretTagBytes;
    const unsigned char* nonce = bytes.data;
    // The extra byte keeps the vector from being empty, so data() is a valid pointer even when
    // length is 0.
    std::vector<unsigned char> plain(length + 1);
    if (!OpenBytes(key, nonce, nonce + kSecretNonceBytes, length, aad.GetText(), static_cast<size_t>(aad.GetLength()),
                   nonce + kSecretNonceBytes + length, plain.data()))
        return false;
    out = HBasicString<>(reinterpret_cast<const char*>(plain.data()), static_cast<int>(length));
    // Only the success path needs this, since OpenBytes wipes the buffer itself when it fails.
    OPENSSL_cleanse(plain.data(), plain.size());
    return true;
}
