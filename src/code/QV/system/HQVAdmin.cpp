// The system administrator's password and access list (see HQVAdmin.h).
#include "QV/system/HQVAdmin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QV/system/HGeneralSystemLayer.h"
#include "QV/system/HSession.h"
#include "TXTools/HException.h"
#include "TXTools/PasswordDigest.h"
#include "TXTools/SecretCompare.h"
#include "TXTools/TextScrambler.h"
#include "TXTools/UserDirectory.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HCollection.h"
#include "objects/HTarget.h"
#include "platform/ReplacingFile.h"

namespace {

// The admin file holds a line "digest:time" followed by the access list, one entry a line. Load
// reads it once into the members, and IsValid, IsDenied and IsAdmin build on each other, each
// keeping its answer for the life of the object. Login checks the visitor and then the password,
// and leaves a scrambled token with the digest in the session, which IsAdmin later compares with
// the stored digest. SetPassword rewrites the first line and brings the members up to date,
// because Load will not read the file again.
constexpr const char* kAdminFile = "tx5/data/admin";
constexpr int kNoSession = 101;
constexpr int kAdministratorOnly = 10104;
constexpr int kWrongPassword = 10202;

bool IsDigits(const std::string& line)
{
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

HCollection* Collection(HObject* object)
{
    return InterfaceOf<HCollection>(object);
}

std::string AdminFilePath()
{
    return std::string(GetUserDirectory().GetText()) + kAdminFile;
}

// The file with its first line (digest and set time) replaced and the access
// list kept, or a new file of that line alone.
bool WriteDigestLine(const std::string& digestLine)
{
    std::ifstream old(AdminFilePath(), std::ios::binary);
    std::string text = digestLine + "\r\n", line;
    // Reading the old first line only moves past it; the bytes after it are copied unchanged,
    // which is why the file is opened as binary.
    if (std::getline(old, line))
        text.append(std::istreambuf_iterator<char>(old), {});
    ReplacingFile file;
    // The steps return 0 on success and the chain stops at the first failure, so Commit is reached
    // only with the whole text written.
    return file.Create(AdminFilePath().c_str()) == 0 && file.KeepTargetMode() == 0 &&
           file.Write(text.data(), text.size()) == 0 && file.Commit() == 0;
}

HObject* SessionRoot(HGeneralSystemLayer& system, bool create)
{
    HSession* session = create ? system.GetOrCreateSession(true) : system.GetSession();
    return session ? session->GetRoot() : nullptr;
}

} // namespace

void HQVAdmin::Load()
{
    if (m_loaded)
        return;
    // Set before the file is opened, so a missing file is not tried again; the digest then stays
    // empty and the list names nobody.
    m_loaded = true;
    std::ifstream file(AdminFilePath());
    std::string line;
    if (!std::getline(file, line))
        return;
    // WriteDigestLine ends its line with "\r\n", and getline takes off only the '\n'.
    const auto trimmed = [](std::string& text) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    };
    trimmed(line);
    // The digest ends at the first ':'. A line "d:1000" gives the digest "d" and the time 1000;
    // without a colon the whole line is the digest and the time is 0.
    const size_t colon = line.find(':');
    m_digest = line.substr(0, colon).c_str();
    m_setTime = colon == std::string::npos ? 0 : static_cast<int32_t>(std::atol(line.c_str() + colon + 1));
    while (std::getline(file, line)) {
        trimmed(line);
        if (IsDigits(line)) {
            // The id 0 is not listed, and a line that is neither a number nor one of the three
            // words is passed over.
            if (const uint32_t id = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10)))
                m_ids.push_back(id);
        } else if (StrICmp(line.c_str(), "All") == 0) {
            m_all = true;
        } else if (StrICmp(line.c_str(), "User") == 0) {
            m_user = true;
        } else if (StrICmp(line.c_str(), "Guest") == 0) {
            m_guest = true;
        }
    }
}

const HBasicString<>& HQVAdmin::GetPasswordDigest()
{
    Load();
    return m_digest;
}

int32_t HQVAdmin::GetPasswordTime()
{
    Load();
    return m_setTime;
}

bool HQVAdmin::IsListedUserOrGroup(uint32_t id)
{
    HCollection* users = Collection(m_system.GetUsers());
    HCollection* groups = Collection(m_system.GetObject("Groups"));
    if (!users || !groups)
        return false;
    if (users->GetByID(id))
        return true;
    // A group counts only while it has members, since an empty one would let nobody in.
    auto* group = InterfaceOf<HTarget>(groups->GetByID(id));
    HCollection* members = group ? Collection(group->GetRelation("Users")) : nullptr;
    return members && !members->IsEmpty();
}

bool HQVAdmin::IsValid()
{
    if (m_valid == kUnknown) {
        Load();
        HCollection* users = Collection(m_system.GetUsers());
        // "All" and "Guest" open a way in without accounts; "User" and listed ids do so only when
        // there are users.
        bool valid = m_all || m_guest;
        if (!valid && users && Collection(m_system.GetObject("Groups")) && !users->IsEmpty())
            valid = m_user || std::any_of(m_ids.begin(), m_ids.end(), [&](uint32_t id) { return IsListedUserOrGroup(id); });
        m_valid = valid ? kYes : kNo;
    }
    return m_valid == kYes;
}

bool HQVAdmin::IsDenied()
{
    if (m_denied == kUnknown) {
        bool denied = false;
        // A list that names no way in denies nobody, so a missing or outdated list does not lock
        // the administration. IsAdmin still asks for the stored password's token.
        if (IsValid() && !m_all) {
            if (HObject* user = m_system.GetLoginUser()) {
                auto* target = InterfaceOf<HTarget>(user);
                HCollection* groups = target ? Collection(target->GetRelation("Groups")) : nullptr;
                const auto listed = [&](uint32_t id) {
                    // A listed id admits the user of that id or a member of the group of that id.
                    return id == user->GetID() || (groups && groups->ContainsID(id));
                };
                denied = !m_user && std::none_of(m_ids.begin(), m_ids.end(), listed);
            } else {
                HCollection* users = Collection(m_system.GetUsers());
                denied = !m_guest && users && !users->IsEmpty();
            }
        }
        m_denied = denied ? kYes : kNo;
    }
    return m_denied == kYes;
}

bool HQVAdmin::IsAdmin()
{
    if (m_admin == kUnknown) {
        bool admin = false;
        // Asks for the session without creating one, so a mere check starts none.
        // GetPasswordDigest also makes sure that m_digest is loaded for the comparison below.
        HObject* root = IsDenied() || GetPasswordDigest().IsEmpty() ? nullptr : SessionRoot(m_system, false);
        HBasicString<> token;
        if (root && UnscrambleText(token, root->GetProperty("_Admin")->GetString(), nullptr)) {
            // The time before the colon is digits, so the first ':' is the separator even if the
            // digest held another.
            const char* colon = std::strchr(token.GetText(), ':');
            admin = colon && colon[1] && SameSecret(colon + 1, m_digest.GetText());
        }
        m_admin = admin ? kYes : kNo;
    }
    return m_admin == kYes;
}

void HQVAdmin::Login()
{
    // Forgets an earlier answer, so that after a throw IsAdmin works it out again from the
    // session.
    m_admin = kUnknown;
    Load();
    if (IsDenied())
        HTHROW(HServerException, kAdministratorOnly);
    HBasicString<> password;
    if (!GetRequestParameterText("Password", password) || m_digest.IsEmpty() ||
        !VerifyPasswordDigest(password.GetText(), m_digest.GetText()))
        HTHROW(HServerException, kWrongPassword);
    // The session gets its new id before the token is stored, so the administrator login belongs
    // to the new id.
    m_system.RenewSession();
    SetSessionToken();
    m_admin = kYes;
}

void HQVAdmin::SetSessionToken()
{
    HBasicString<> plain, scrambled;
    plain.Format("%ld:%s", static_cast<long>(m_system.GetRequestTime()), m_digest.GetText());
    HObject* root = ScrambleText(scrambled, plain.GetText(), -1) ? SessionRoot(m_system, true) : nullptr;
    if (!root)
        HTHROW(HServerException, kNoSession);
    root->SetProperty("_Admin", scrambled.GetText());
}

bool HQVAdmin::SetPassword(const char* password)
{
    Load();
    // Digests are salted, so a new digest of the same password would differ from the stored one;
    // only verifying shows that the password is unchanged.
    if (!m_digest.IsEmpty() && VerifyPasswordDigest(password, m_digest.GetText()))
        return false;
    HBasicString<> digest;
    if (!MakePasswordDigest(digest, password))
        return false;
    const int32_t now = m_system.GetRequestTime();
    // The file comes first: when it cannot be written, the members still match what is stored.
    if (!WriteDigestLine(std::string(digest.GetText()) + ":" + std::to_string(now)))
        return false;
    m_digest = digest;
    m_setTime = now;
    // The changing session stays the administrator's; every other one ends.
    if (m_admin == kYes)
        SetSessionToken();
    return true;
}
