// The data check. Every check opens its store read-only, examines it and
// closes it again, so the stores are never held while another check runs.
// Finding texts come from the installation's resource node "quillon"; they
// are data, so their one "%s" is filled in by substitution, never by a
// printf format.
#include "cloud/migration/HQuillonBatchCommand.h"

#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/server/HServer.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// The code points of UTF-8 text; false for malformed text.
bool DecodeUTF8(const std::string& text, std::vector<uint32_t>& out)
{
    out.clear();
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || at + static_cast<size_t>(length) > text.size())
            return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int index = 1; index < length; ++index) {
            const unsigned char next = static_cast<unsigned char>(text[at + static_cast<size_t>(index)]);
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out.push_back(code);
        at += static_cast<size_t>(length);
    }
    return true;
}

bool IsAllowed(uint32_t code)
{
    return code == 9 || code == 10 || (code >= 32 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
           (code >= 0x10000 && code <= 0x10FFFF);
}

bool IsBlank(uint32_t code)
{
    return (code >= 9 && code <= 13) || (code >= 28 && code <= 32) || code == 0x2028 || code == 0x2029 ||
           code == 0x3000;
}

bool IsNeverInAccount(uint32_t code)
{
    return code == 34 || (code >= 42 && code <= 44) || code == 47 || (code >= 58 && code <= 63) ||
           (code >= 91 && code <= 93) || code == 124;
}

std::string TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value && value->GetString() ? value->GetString() : "";
}

int IntegerOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

std::vector<HObject*> ElementsOf(HObject* collection)
{
    std::vector<HObject*> elements;
    HCollection* list = InterfaceOf<HCollection>(collection);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        elements.push_back(it->GetNext());
    return elements;
}

// Closes and frees a store when the check is done with it.
struct StoreCloser {
    void operator()(HDatabase* store) const
    {
        store->Close(nullptr);
        delete store;
    }
};
using StoreHandle = std::unique_ptr<HDatabase, StoreCloser>;

std::string Substitute(const char* format, const char* argument)
{
    std::string out;
    bool used = false;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == '%') {
            out += '%';
            ++at;
        } else if (at[0] == '%' && at[1] == 's' && !used) {
            out += argument ? argument : "";
            used = true;
            ++at;
        } else {
            out += *at;
        }
    }
    return out;
}

} // namespace

HQuillonBatchCommand::HQuillonBatchCommand(const char* name, int openWaitSeconds)
    : migration::HBatchCommandBase(name, openWaitSeconds)
{
}

bool HQuillonBatchCommand::HasOnlyAllowedCharacters(const std::string& text)
{
    std::vector<uint32_t> codes;
    if (!DecodeUTF8(text, codes))
        return false;
    for (const uint32_t code : codes) {
        if (!IsAllowed(code))
            return false;
    }
    return true;
}

bool HQuillonBatchCommand::IsValidAccount(const std::string& text)
{
    std::vector<uint32_t> codes;
    if (!DecodeUTF8(text, codes))
        return false;
    for (const uint32_t code : codes) {
        if (!IsAllowed(code) || IsNeverInAccount(code))
            return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    const bool normal = nfc->isNormalized(unicode, status);
    return U_SUCCESS(status) && normal;
}

bool HQuillonBatchCommand::StartsOrEndsWithBlank(const std::string& text)
{
    std::vector<uint32_t> codes;
    DecodeUTF8(text, codes);
    return !codes.empty() && (IsBlank(codes.front()) || IsBlank(codes.back()));
}

bool HQuillonBatchCommand::IsOnlyBlanks(const std::string& text)
{
    std::vector<uint32_t> codes;
    DecodeUTF8(text, codes);
    for (const uint32_t code : codes) {
        if (!IsBlank(code))
            return false;
    }
    return true;
}

int HQuillonBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int result = migration::HBatchCommandBase::ParseOptions(args);
    if (result != 1)
        return result;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        if (std::strcmp(option, "-d") == 0)
            m_databaseMode = true;
        else if (std::strcmp(option, "-o") == 0)
            m_storeFormat = 0;
    }
    return 1;
}

bool HQuillonBatchCommand::Execute(HCGIArgs&)
{
    HBasicString<> resources;
    resources.Format("%stx5/res", GetInstallationFolder().GetText());
    SetResourceFolders(resources.GetText(), nullptr);
    bool passed = true;
    if (m_databaseMode) {
        passed = CheckConnectQuaden() && passed;
        passed = CheckDatabaseLoginMethod() && passed;
        passed = CheckStoreUsers("dbuser") && passed;
    } else {
        passed = CheckLoginMethod() && passed;
        passed = CheckStoreUsers("quaden") && passed;
        passed = CheckGroups() && passed;
        passed = CheckMailServers() && passed;
    }
    return passed;
}

HDatabase* HQuillonBatchCommand::OpenCheckDatabase(const char* name)
{
    HBasicString<> path;
    std::unique_ptr<HDatabase> store;
    if (m_storeFormat == 1) {
        path.Format("%stx5/data/%s.odbx", GetUserDirectory().GetText(), name);
        store = std::make_unique<HSQLiteDatabase>();
    } else if (m_storeFormat == 0) {
        path.Format("%stx5/data/%s.odb", GetUserDirectory().GetText(), name);
        store = std::make_unique<HOdbDatabase>(0x80000, 4096);
    } else {
        return nullptr;
    }
    HDatabaseException error(0);
    bool opened = false;
    try {
        opened = store->Open(path.GetText(), 1, &error, 10, nullptr);
    } catch (const HException&) {
    }
    if (!opened) {
        LogError(0, "Failed to open %s", path.GetText());
        return nullptr;
    }
    return store.release();
}

void HQuillonBatchCommand::PrintFinding(const char* key, const char* argument)
{
    static HResourceNode* const node = GetResourceNode("%s", "quillon");
    const char* format = node ? node->GetText(key, false) : "";
    if (!format || !*format)
        return;
    HBasicString<> text(Substitute(format, argument).c_str());
    LogMessage("%s", text.GetText());
    HBasicString<> console(text);
    m_log.WriteConsole(console);
}

bool HQuillonBatchCommand::CheckLoginMethod()
{
    const StoreHandle store(OpenCheckDatabase("quaden"));
    if (!store)
        return false;
    if (IntegerOf(store->GetObject("Config"), "LoginMethod") == 2)
        return true;
    PrintFinding("InvalidLoginMethod");
    return false;
}

bool HQuillonBatchCommand::CheckStoreUsers(const char* storeName)
{
    const StoreHandle store(OpenCheckDatabase(storeName));
    if (!store)
        return false;
    HObject* users = store->GetObject("Users");
    if (!users)
        LogError(0, "No users in %s", storeName);
    return users && CheckUsers(users);
}

bool HQuillonBatchCommand::CheckUsers(HObject* users)
{
    bool passed = true;
    std::vector<std::string> seen;
    for (HObject* user : ElementsOf(users)) {
        const std::string account = TextOf(user, "Account");
        const std::string name = TextOf(user, "Name");
        const char* finding = nullptr;
        if (account.empty())
            finding = "EmptyAccount";
        else if (StartsOrEndsWithBlank(account))
            finding = "TrimSpace";
        else if (account.size() > 128)
            finding = "TooLongAccount";
        else if (!IsValidAccount(account))
            finding = "InvalidAccount";
        if (finding) {
            PrintFinding(finding, name.c_str());
            passed = false;
            continue;
        }
        if (std::find(seen.begin(), seen.end(), account) != seen.end()) {
            PrintFinding("DuplicatedAccount", name.c_str());
            passed = false;
        }
        seen.push_back(account);
        if (!HasOnlyAllowedCharacters(name) || name.find_first_of("\r\n") != std::string::npos)
            finding = "InvalidUserName";
        else if (!HasOnlyAllowedCharacters(TextOf(user, "Yomi")))
            finding = "InvalidUserYomi";
        else if (!HasOnlyAllowedCharacters(TextOf(user, "Mail")))
            finding = "InvalidUserMail";
        else if (!HasOnlyAllowedCharacters(TextOf(user, "Tel")))
            finding = "InvalidUserTel";
        else if (!HasOnlyAllowedCharacters(TextOf(user, "URL")))
            finding = "InvalidUserURL";
        if (finding) {
            PrintFinding(finding, name.c_str());
            passed = false;
        }
    }
    return passed;
}

bool HQuillonBatchCommand::CheckGroups()
{
    const StoreHandle store(OpenCheckDatabase("quaden"));
    if (!store)
        return false;
    HObject* groups = store->GetObject("Groups");
    if (!groups)
        LogError(0, "No groups in quaden");
    return groups && CheckOrganizations(groups);
}

bool HQuillonBatchCommand::CheckOrganizations(HObject* groups)
{
    bool passed = true;
    for (HObject* group : ElementsOf(groups)) {
        const std::string name = TextOf(group, "Name");
        const char* finding = nullptr;
        if (name == "*" || !HasOnlyAllowedCharacters(name) || IsOnlyBlanks(name))
            finding = "InvalidOrganizationName";
        else if (!HasOnlyAllowedCharacters(TextOf(group, "Yomi")))
            finding = "InvalidOrganizationYomi";
        else if (!HasOnlyAllowedCharacters(TextOf(group, "Mail")))
            finding = "InvalidOrganizationMail";
        else if (!HasOnlyAllowedCharacters(TextOf(group, "URL")))
            finding = "InvalidOrganizationURL";
        else if (!HasOnlyAllowedCharacters(TextOf(group, "Tel")))
            finding = "InvalidOrganizationTel";
        else if (!HasOnlyAllowedCharacters(TextOf(group, "Fax")))
            finding = "InvalidOrganizationFax";
        if (finding) {
            PrintFinding(finding, name.c_str());
            passed = false;
        }
    }
    return passed;
}

bool HQuillonBatchCommand::CheckMailServers()
{
    const StoreHandle store(OpenCheckDatabase("quaden"));
    if (!store)
        return false;
    HObject* config = store->GetObject("Config");
    HObject* servers = config ? config->GetObject("MailServers") : nullptr;
    bool passed = true;
    for (HObject* server : ElementsOf(servers)) {
        if (IntegerOf(server, "POPBeforeSMTP") != 0) {
            PrintFinding("PopBeforeSmtpEnabled", TextOf(server, "Name").c_str());
            passed = false;
        }
    }
    return passed;
}

bool HQuillonBatchCommand::CheckConnectQuaden()
{
    const StoreHandle store(OpenCheckDatabase("db"));
    if (!store)
        return false;
    HObject* database = store->GetObject("DB");
    if (!database) {
        LogError(0, "No database settings in db");
        return false;
    }
    if (IntegerOf(database, "ConnectQuaden") > 0) {
        PrintFinding("IsConnectQuaden");
        return false;
    }
    return true;
}

bool HQuillonBatchCommand::CheckDatabaseLoginMethod()
{
    const StoreHandle store(OpenCheckDatabase("db"));
    if (!store)
        return false;
    HObject* database = store->GetObject("DB");
    if (!database)
        return false;
    HObject* system = database->GetObject("System");
    if (system && StrICmp(TextOf(system, "LoginMethod").c_str(), "Text") == 0)
        return true;
    PrintFinding("InvalidLoginMethod");
    return false;
}
