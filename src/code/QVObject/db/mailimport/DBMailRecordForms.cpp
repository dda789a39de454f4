// The edit forms of the mail-to-record settings (see DBMailRecordForms.h).
#include "QVObject/db/mailimport/DBMailRecordForms.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>
#include <string>

#include <openssl/crypto.h>

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "QVObject/db/mailimport/HDBMailRecordReceiver.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;
constexpr int kTooLong = 10201;
constexpr int kNoPort = 10204;
constexpr int kFieldTwice = 13679;
// Both limits are compared with std::string::size(), so they count bytes: a UTF-8 character
// outside ASCII uses up two to four of them.
constexpr size_t kMostAccountBytes = 100;
constexpr size_t kMostPasswordBytes = 64;

// Returns an own copy, with an empty value and a null text both turned into an empty string.
// Callers therefore cannot tell a missing parameter from a blank one by the result; where that
// matters, as for the port, they look at the value itself.
std::string FormText(const HMailRecordForm& form, const char* name)
{
    const HValue& value = form(name);
    if (value.IsEmpty())
        return {};
    const char* text = value.GetString();
    return text ? text : "";
}

// The bytes are overwritten before clear(), which only resets the length and would leave the
// secret readable in the buffer. The string can be used again afterwards.
void Wipe(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// The port text of the form: decimal digits naming 1 to 65535.
std::string CheckedPort(const HMailRecordForm& form)
{
    const HValue& value = form("POP3port");
    // An empty tag has its own error, 10204. A value with another tag but no text goes on to the
    // digit test, ends as port 0 and fails with 10201.
    if (value.GetTag() == HValue::kEmpty)
        HTHROW(HServerException, kNoPort);
    const std::string text = FormText(form, "POP3port");
    // At most five digits reach std::stol, so it can neither throw nor overflow. "70000" is parsed
    // and then fails the range test, while "123456", "+110" and "11a" become 0 and fail there too.
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long port = digits ? std::stol(text) : 0;
    if (port < 1 || port > 65535)
        HTHROW(HServerException, kTooLong);
    // Formatting the number again drops leading zeros, so "00110" is stored as "110" and later
    // compares equal to it.
    return std::to_string(port);
}

// The provider's tokens for the form's authorisation code.
void TradeAuthorisationCode(const std::string& provider, const HMailRecordForm& form, std::string& access,
                            std::string& refresh)
{
    const HMailOAuthHooks& hooks = GetMailOAuthHooks();
    HHttpService* http = hooks.getHttpService ? hooks.getHttpService() : nullptr;
    // The hooks are bound by the program; if one of them or the HTTP service is absent, the step
    // ends here, before the client secret is fetched.
    if (!hooks.getClientSettings || !hooks.getRedirectURI || !http)
        HTHROW(HServerException, kServerError);
    HOAuthClientConfig config;
    hooks.getClientSettings(provider.c_str(), config);
    // The exchange may throw, so the client secret is wiped on both ways out and the exception is
    // passed on unchanged.
    try {
        ExchangeOAuthCode(*http, config, hooks.getRedirectURI(), FormText(form, "OAuthCode"), access, refresh);
    } catch (...) {
        Wipe(config.clientSecret);
        throw;
    }
    Wipe(config.clientSecret);
}

// The password an editing copy logs in with: its own newly typed one, else
// the stored settings' while they name the same mailbox.
std::string LoginPassword(HDBMailRecordConf& target)
{
    std::string password = target.GetPOP3Password();
    // A password in target itself wins. Only an editing copy may go on to borrow one; for settings
    // of another class an empty password is the answer.
    if (!password.empty() || std::strcmp(target.ClassName(), HDBMailRecordConfDraft::kClassName) != 0)
        return password;
    HDBMailRecordConf* stored = FindMailRecordConfByDID(target.DatabaseID());
    // The borrowed password is sent to the server that target names, so it is used only for the
    // same mailbox: the host name is compared without regard to case, the account and port
    // exactly. A changed port alone, say 110 to 995, leaves the password empty. Settings that use
    // OAuth are passed over.
    if (stored && stored != &target && !stored->UsesOAuth() &&
        strcasecmp(stored->GetPOP3Server().c_str(), target.GetPOP3Server().c_str()) == 0 &&
        stored->GetPOP3Account() == target.GetPOP3Account() &&
        stored->GetPOP3PortNumber() == target.GetPOP3PortNumber())
        password = stored->GetPOP3Password();
    return password;
}

// Fetches the preset and trades the code before the first setter, so a refused code leaves target
// as it was. Server, port, encryption and password are written just for the login that
// ApplyMailRecordServerForm makes next; it removes them again, and the provider, account and
// refresh token remain.
void ApplyOAuthAccount(HDBMailRecordConf& target, const std::string& provider, const HMailRecordForm& form)
{
    const std::string address = FormText(form, "Address");
    HOAuthMailServer preset;
    GetOAuthMailServerPreset(provider.c_str(), preset);
    std::string access, refresh;
    TradeAuthorisationCode(provider, form, access, refresh);
    target.SetOAuthIdentityProvider(provider.c_str());
    target.SetPOP3Account(address.c_str());
    target.SetAPOP(false);
    target.SetPOP3Port(std::to_string(preset.pop3Port).c_str());
    target.SetPOP3Server(preset.pop3Host.c_str());
    target.SetPOP3EncryptionType(preset.pop3Encryption);
    // The refresh token is the one that is kept; the access token goes into the password below,
    // where LoginPassword picks it up.
    target.SetOAuthToken(refresh.c_str());
    // for the connection test only: removed again afterwards
    target.SetPOP3Password(access.c_str());
    Wipe(access);
    Wipe(refresh);
}

// Reads the whole form and checks port and host before it touches target, because both checks can
// throw. After that, what an earlier OAuth sign-in left is removed first, then the plain account
// is written.
void ApplyPlainAccount(HDBMailRecordConf& target, const HMailRecordForm& form)
{
    const std::string server = FormText(form, "POP3Server");
    const std::string account = FormText(form, "POP3Account");
    std::string password = FormText(form, "POP3Password");
    const std::string port = CheckedPort(form);
    // std::stoi and the narrowing to uint16_t lose nothing here: CheckedPort has returned a number
    // from 1 to 65535.
    CheckMailServerHost(server.c_str(), static_cast<uint16_t>(std::stoi(port)));
    target.RemoveProperty("OAuthIdentityProvider");
    // The class decides how an old token goes: an editing copy gets an empty token, and
    // DeleteOAuthTokenFile is called only for settings that are no copy.
    if (std::strcmp(target.ClassName(), HDBMailRecordConfDraft::kClassName) == 0)
        target.SetOAuthToken("");
    else
        target.DeleteOAuthTokenFile();
    target.SetPOP3Server(server.c_str());
    target.SetPOP3Account(account.c_str());
    target.SetPOP3Port(port.c_str());
    target.SetAPOP(form("APOP").GetInt() != 0);
    // The type counts only while encryption is switched on: POP3Encryption 0 with
    // POP3EncryptionType 2 stores 0.
    target.SetPOP3EncryptionType(form("POP3Encryption").GetInt() != 0 ? form("POP3EncryptionType").GetInt() : 0);
    // The placeholder sent back as the password keeps the stored one.
    const std::string code = FormText(form, "code");
    // An empty code has to be ruled out first. Otherwise a form without a code and with a blank
    // password would compare as equal and keep the old password; as it stands, the blank one is
    // written.
    if (code.empty() || !SameSecret(code.c_str(), password.c_str()))
        target.SetPOP3Password(password.c_str());
    Wipe(password);
}

// The fields chosen so far; a field may take one part of a mail only.
class HChosenFields {
public:
    // Id 0 means "no field" and may come up any number of times. Another id is accepted once:
    // taking 5, 0, 0, 7 passes, and a second 5 throws before the list changes.
    void Take(uint32_t id)
    {
        if (id == 0)
            return;
        if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
            HTHROW(HQVException, kFieldTwice);
        m_ids.push_back(id);
    }

private:
    std::vector<uint32_t> m_ids;
};

uint32_t FormID(const HMailRecordForm& form, const char* name)
{
    return form(name).GetDWord();
}

} // namespace

void CheckMailRecordServerForm(const HMailRecordForm& form)
{
    // With a provider, neither the POP3 fields nor the port are looked at, since the preset
    // supplies them; a form without "POP3port" passes here.
    if (!FormText(form, "OAuthIdentityProvider").empty()) {
        if (FormText(form, "Address").size() > kMostAccountBytes)
            HTHROW(HServerException, kTooLong);
        return;
    }
    std::string password = FormText(form, "POP3Password");
    // The result is held in a flag so that the password copy is wiped before either way out.
    const bool tooLong = FormText(form, "POP3Account").size() > kMostAccountBytes || password.size() > kMostPasswordBytes;
    Wipe(password);
    if (tooLong)
        HTHROW(HServerException, kTooLong);
    CheckedPort(form);
}

// Runs in a fixed order: check the form, write the account, log in once, then drop what only the
// login needed. The login works on the values just written to target, so it cannot come before the
// account step.
void ApplyMailRecordServerForm(HDBMailRecordConf& target, const HMailRecordForm& form)
{
    CheckMailRecordServerForm(form);
    const std::string provider = FormText(form, "OAuthIdentityProvider");
    if (!provider.empty())
        ApplyOAuthAccount(target, provider, form);
    else
        ApplyPlainAccount(target, form);
    target.SetLimittedMailSize(form("LimittedMailSize").GetInt());
    target.SetNotDeleteServerMail(form("NotDeleteServerMail").GetInt() != 0);
    // Must follow the account step, because LoginPassword compares the server, port and account
    // now in target. After an OAuth sign-in it returns the access token set there.
    std::string password = LoginPassword(target);
    target.TestConnectionWith(password);
    Wipe(password);
    if (!provider.empty()) {
        // taken from the preset and a fresh access token at each receive
        for (const char* name : {"POP3Server", "POP3Port", "POP3EncryptionType", "_POP3Password"})
            target.RemoveProperty(name);
    }
}

// Works in three passes: read the form and look for duplicates, let target check each field, then
// write. The first two passes can throw, so no setter is called until both are through.
void ApplyMailRecordHeaderForm(HDBMailRecordConf& target, const HMailRecordForm& form)
{
    const uint32_t from = FormID(form, "FromFID");
    const uint32_t subject = FormID(form, "SubjectFID");
    const uint32_t date = FormID(form, "DateFID");
    HChosenFields chosen;
    for (uint32_t id : {from, subject, date})
        chosen.Take(id);
    struct Header {
        uint32_t id;
        std::string name;
    };
    std::vector<Header> headers;
    const int32_t count = form("Count").GetInt();
    // Rows are numbered from 1: Count 2 reads HeaderFID1 and HeaderFID2. A Count of 0 or less
    // reads none, and the stored header items are then cleared without replacement.
    for (int32_t i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        const uint32_t id = FormID(form, ("HeaderFID" + n).c_str());
        std::string name = FormText(form, ("HeaderName" + n).c_str());
        // Half-filled rows are skipped before Take, so they do not occupy a field: FromFID 5
        // together with HeaderFID1 5 and a blank HeaderName1 is accepted.
        if (id == 0 || name.empty())
            continue;
        chosen.Take(id);
        headers.push_back({id, std::move(name)});
    }
    using Part = HDBMailRecordConf::MailPart;
    target.CheckFieldChoice(Part::kFrom, from);
    target.CheckFieldChoice(Part::kSubject, subject);
    target.CheckFieldChoice(Part::kDate, date);
    for (const Header& header : headers)
        target.CheckHeaderField(header.id);
    target.SetFromFieldID(from);
    target.SetSubjectFieldID(subject);
    target.SetDateFieldID(date);
    // The items are added one by one, so without clearing first those of the previous form would
    // stay in the list.
    target.ClearFieldHeaders();
    for (const Header& header : headers)
        target.AddFieldHeader(header.id, header.name.c_str());
}

// Needs the header step's choices in source, because a field used there may not take the body,
// attachment or source as well. With SubjectFID 7 in source, a form with ContentFID 7 throws
// 13679. When target and source are one object, those choices are already in place and only the
// three new fields are checked and written.
void ApplyMailRecordContentForm(HDBMailRecordConf& target, HDBMailRecordConf& source, const HMailRecordForm& form)
{
    HChosenFields chosen;
    for (uint32_t id : {source.GetFromFieldID(), source.GetSubjectFieldID(), source.GetDateFieldID()})
        chosen.Take(id);
    struct Header {
        uint32_t id;
        std::string name;
    };
    std::vector<Header> headers;
    // Ids and names are copied out of source, so the later writes to target do not depend on its
    // list items.
    for (HObject* item : MembersOf(source.HTarget::GetObject("FieldHeaders"))) {
        headers.push_back({item->GetProperty("FID")->GetDWord(), PropertyText(item, "Header")});
        chosen.Take(headers.back().id);
    }
    const uint32_t content = FormID(form, "ContentFID");
    const uint32_t file = FormID(form, "FileFID");
    const uint32_t mailSource = FormID(form, "SourceFID");
    for (uint32_t id : {content, file, mailSource})
        chosen.Take(id);
    using Part = HDBMailRecordConf::MailPart;
    // Choices taken over from source are checked against target too, and before its first setter,
    // so a field that target refuses leaves it unchanged.
    if (&target != &source) {
        target.CheckFieldChoice(Part::kFrom, source.GetFromFieldID());
        target.CheckFieldChoice(Part::kSubject, source.GetSubjectFieldID());
        target.CheckFieldChoice(Part::kDate, source.GetDateFieldID());
        for (const Header& header : headers)
            target.CheckHeaderField(header.id);
    }
    target.CheckFieldChoice(Part::kContent, content);
    target.CheckFieldChoice(Part::kFile, file);
    target.CheckFieldChoice(Part::kSource, mailSource);
    if (&target != &source) {
        target.SetFromFieldID(source.GetFromFieldID());
        target.SetSubjectFieldID(source.GetSubjectFieldID());
        target.SetDateFieldID(source.GetDateFieldID());
        target.ClearFieldHeaders();
        for (const Header& header : headers)
            target.AddFieldHeader(header.id, header.name.c_str());
    }
    target.SetContentFieldID(content);
    target.SetFileFieldID(file);
    target.SetMailSourceFieldID(mailSource);
}

// Reads the whole of draft before conf is cleared, so no entry is lost even if both are the same
// object. An entry with user id 0 is a mail address, another id is a user.
void CopyMailRecordAdmitted(HDBMailRecordConf& conf, HDBMailRecordConf& draft)
{
    struct Entry {
        uint32_t userID;
        std::string address;
    };
    std::vector<Entry> entries;
    // When this is false the user entries are left out, while the address entries are still
    // copied.
    const bool usersTrusted = draft.IsValidAdmittedUser();
    for (HObject* item : MembersOf(draft.HTarget::GetObject("Admitted"))) {
        const uint32_t userID = item->GetProperty("UID")->GetDWord();
        if (userID == 0)
            entries.push_back({0, PropertyText(item, "Address")});
        else if (usersTrusted)
            entries.push_back({userID, {}});
    }
    conf.SetReceiveAdmittedAddress(draft.GetReceiveAdmittedAddress());
    conf.SetDeleteServerMailNotAdmitted(draft.GetDeleteServerMailNotAdmitted());
    conf.ClearAdmitted();
    for (const Entry& entry : entries) {
        if (entry.userID == 0)
            conf.AddAdmittedAddress(entry.address.c_str());
        else
            conf.AddAdmittedUser(entry.userID);
    }
}

// DID, Count and the two limit flags describe the latest run and replace the earlier values; the
// two mail maps keep their entries and grow from run to run.
void KeepMailReceiveResults(HObject* sessionRoot, uint32_t did, int32_t written, HDBMailRecordReceiver& receiver)
{
    if (!sessionRoot)
        HTHROW(HServerException, kServerError);
    auto* results = InterfaceOf<HTarget>(GetChildObject(sessionRoot, "MailRecord", IFACE_TARGET, "Object"));
    if (!results)
        HTHROW(HServerException, kServerError);
    results->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
    results->SetProperty("Count", HValue().SetInt(written));
    // An unset flag is removed, so one raised by an earlier run does not remain.
    const auto flag = [&](const char* name, bool on) {
        if (on)
            results->SetProperty(name, HValue().SetInt(1));
        else
            results->RemoveProperty(name);
    };
    flag("OverMailCount", receiver.IsOverMailCount());
    flag("OverTotalSize", receiver.IsOverTotalSize());
    const auto keep = [&](const char* mapName, const std::vector<std::unique_ptr<HDBMailRecordNotReceived>>& mails) {
        HObject* mapObject = GetChildObject(results, mapName, IFACE_MAP, "UniqueStringMap");
        HMap* map = InterfaceOf<HMap>(mapObject);
        if (!map)
            HTHROW(HServerException, kServerError);
        for (const auto& mail : mails) {
            const HValue key = HValue().SetString(mail->GetUID().c_str());
            // Mails are keyed by UID. One already listed by an earlier run, or twice in this one,
            // keeps its first entry.
            if (map->Lookup(key))
                continue;
            HPersist* entry = CreateObjectByClassName("Object", mapObject);
            auto* target = InterfaceOf<HTarget>(entry);
            if (!target)
                HTHROW(HServerException, kServerError);
            target->SetProperty("UID", HValue().SetString(mail->GetUID().c_str()));
            target->SetProperty("From", HValue().SetString(mail->GetFrom().GetText() ? mail->GetFrom().GetText() : ""));
            target->SetProperty("Subject",
                                HValue().SetString(mail->GetSubject().GetText() ? mail->GetSubject().GetText() : ""));
            target->SetProperty("DateTime", HValue().SetDateTime(mail->GetDateTime()));
            target->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(mail->GetSizeKB())));
            // The entry is added only after its properties are filled in, so a failure before this
            // leaves no half-filled mail in the map.
            if (!map->Add(key, entry))
                HTHROW(HServerException, kServerError);
        }
    };
    keep("OverSizeMail", receiver.GetOverSizeMails());
    keep("NotAdmittedMail", receiver.GetNotAdmittedMails());
    if (receiver.GetDeletedNotAdmittedCount() != 0)
        results->SetProperty("DeletedNotAdmittedCount", HValue().SetInt(receiver.GetDeletedNotAdmittedCount()));
}
