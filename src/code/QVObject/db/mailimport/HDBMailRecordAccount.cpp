// The account side of the mail-to-record settings: the sealed passwords,
// the OAuth token file and the connection test (see HDBMailRecordConf.h).
#include "QVObject/db/mailimport/HDBMailRecordConf.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/net/MailSocket.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretBox.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr int kBadPort = 10201;
constexpr int kConnectionFailed = 1101;
constexpr int kHostUnknown = 1122;
constexpr int kLoginRefused = 11102;
constexpr int kTestFailed = 13893;
constexpr const char* kTokenFileName = "oauthtoken";

// Overwrites a copy of a secret before its memory is given back.
void Wipe(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// Where the token file's sealed text belongs: the database, not the object.
HBasicString<> TokenPlace(uint32_t did)
{
    HBasicString<> place;
    place.Format("%s\ndb\n%lu", kTokenFileName, static_cast<unsigned long>(did));
    return place;
}

bool TokenPath(HBasicString<>& out, uint32_t did, bool create)
{
    if (did == 0) {
        out = "";
        return false;
    }
    HBasicString<> folder;
    GetDatabaseFolderPath(folder, did, create);
    out.Format("%s/%s", folder.GetText(), kTokenFileName);
    return true;
}

void DeleteTokenFile(uint32_t did)
{
    HBasicString<> path;
    if (TokenPath(path, did, false) && FileExists(path.GetText()))
        DeleteFile(path.GetText());
}

// The file takes the text in one step, readable by the owner only.
void WriteTokenFile(const char* path, const HBasicString<>& text)
{
    ReplacingFile file;
    if (file.Create(path) != 0 || file.SetMode(0600) != 0 ||
        file.Write(text.GetText(), static_cast<size_t>(text.GetLength())) != 0 || file.Commit() != 0)
        HTHROW(HFileException, errno == ENOSPC ? HFileException::diskFull : HFileException::accessDenied);
}

} // namespace

HBasicString<> HDBMailRecordConf::SecretPlace(const char* name)
{
    HBasicString<> place;
    place.Format("%s\ndb\n%lu\n%lu", name, static_cast<unsigned long>(DatabaseID()),
                 static_cast<unsigned long>(GetID()));
    return place;
}

std::string HDBMailRecordConf::ReadSecret(const char* name)
{
    HBasicString<> plain;
    OpenPlacedMailSecret(HTarget::GetProperty(name)->GetText(), SecretPlace(name), plain);
    std::string text(plain.GetText(), plain.GetLength());
    return text;
}

void HDBMailRecordConf::WriteSecret(const char* name, const std::string& plain)
{
    if (plain.empty()) {
        RemoveProperty(name);
        return;
    }
    HBasicString<> text(plain.c_str(), static_cast<int>(plain.size()));
    HBasicString<> sealed;
    SealPlacedMailSecret(text, SecretPlace(name), sealed);
    SetProperty(name, sealed);
}

void HDBMailRecordConf::SealPlainSecrets()
{
    if (!HasMailSecretKey())
        return;
    for (const char* name : kMailRecordSecretNames) {
        const char* stored = HTarget::GetProperty(name)->GetText();
        if (stored && *stored && !IsSealedSecret(stored)) {
            std::string plain = stored;
            WriteSecret(name, plain);
            Wipe(plain);
        }
    }
    HBasicString<> path;
    std::string bytes;
    if (GetOAuthTokenPath(path, false) && ReadFileBytes(path.GetText(), bytes) && !bytes.empty() &&
        !IsSealedSecret(bytes.c_str())) {
        Wipe(bytes);
        std::string token = GetOAuthToken();
        SetOAuthToken(token.c_str());
        Wipe(token);
    }
    Wipe(bytes);
}

std::string HDBMailRecordConf::GetPOP3Password()
{
    return ReadSecret("_POP3Password");
}

std::string HDBMailRecordConf::GetSMTPPassword()
{
    return ReadSecret("_SMTPPassword");
}

void HDBMailRecordConf::SetPOP3Password(const char* password)
{
    RequireChangeRight();
    WriteSecret("_POP3Password", password ? password : "");
}

void HDBMailRecordConf::SetSMTPPassword(const char* password)
{
    RequireChangeRight();
    WriteSecret("_SMTPPassword", password ? password : "");
}

bool HDBMailRecordConf::GetOAuthTokenPath(HBasicString<>& out, bool create)
{
    return TokenPath(out, DatabaseID(), create);
}

std::string HDBMailRecordConf::GetOAuthToken()
{
    HBasicString<> path;
    if (!m_token.empty() || !GetOAuthTokenPath(path, false) || !FileExists(path.GetText()))
        return m_token;
    std::string bytes;
    if (!ReadFileBytes(path.GetText(), bytes))
        HTHROW(HFileException, HFileException::accessDenied);
    HBasicString<> plain;
    OpenPlacedMailSecret(bytes.c_str(), TokenPlace(DatabaseID()), plain);
    Wipe(bytes);
    m_token.assign(plain.GetText(), plain.GetLength());
    return m_token;
}

void HDBMailRecordConf::SetOAuthToken(const char* token)
{
    RequireChangeRight();
    StoreRotatedOAuthToken(token);
}

void HDBMailRecordConf::DeleteOAuthTokenFile()
{
    RequireChangeRight();
    Wipe(m_token);
    DeleteTokenFile(DatabaseID());
}

void DeleteOAuthTokenFileByDID(uint32_t did)
{
    RequireDesignRight(did);
    DeleteTokenFile(did);
}

uint16_t HDBMailRecordConf::GetPOP3PortNumber()
{
    const std::string text = GetPOP3Port();
    if (text.empty())
        return kDefaultPop3Port;
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || port < 0 || port > 65535)
        HTHROW(HServerException, kBadPort);
    return port == 0 ? kDefaultPop3Port : static_cast<uint16_t>(port);
}

int32_t HDBMailRecordConf::GetPop3Method()
{
    const int32_t kind = GetAuthKind();
    return kind == 1 ? Pop3Client::XOAuth2 : kind == 2 ? Pop3Client::Apop : Pop3Client::UserPass;
}

void ThrowMailRecordLoginError(uint32_t clientError)
{
    switch (clientError) {
    case MailSocket::SocketFailed:
        HTHROW(HMailException, kConnectionFailed);
    case MailSocket::HostUnknown:
        HTHROW(HMailException, kHostUnknown);
    case Pop3Client::UserRefused:
    case Pop3Client::LoginRefused:
        HTHROW(HMailException, kLoginRefused);
    default:
        HTHROW(HQVException, kTestFailed);
    }
}

void HDBMailRecordConf::TestConnection()
{
    TestConnectionWith(GetPOP3Password());
}

void HDBMailRecordConf::TestConnectionWith(std::string password)
{
    const uint16_t port = GetPOP3PortNumber();
    const int32_t method = GetPop3Method();
    HPop3Client client;
    bool ok = false;
    try {
        ok = TryPop3Login(client, GetPOP3Account().c_str(), password.c_str(), GetPOP3Server().c_str(), port,
                          GetPOP3EncryptionType(), method);
    } catch (...) {
        Wipe(password);
        throw;
    }
    Wipe(password);
    if (!ok)
        ThrowMailRecordLoginError(client.error);
}

void HDBMailRecordConf::StoreRotatedOAuthToken(const char* token)
{
    Wipe(m_token);
    m_token = token ? token : "";
    HBasicString<> path;
    if (!GetOAuthTokenPath(path, true))
        HTHROW(HFileException, HFileException::badPath);
    HBasicString<> plain(m_token.c_str(), static_cast<int>(m_token.size()));
    HBasicString<> sealed;
    SealPlacedMailSecret(plain, TokenPlace(DatabaseID()), sealed);
    WriteTokenFile(path.GetText(), sealed);
}
