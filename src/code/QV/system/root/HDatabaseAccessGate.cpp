// The access gate of the database application (see HDatabaseAccessGate.h).
// Kinds and objects compare without regard to ASCII case; ids are read as
// unsigned numbers.
#include "QV/system/root/HDatabaseAccessGate.h"

#include <cstdlib>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/access/HDatabaseAccessRules.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNoDatabase = 501;
constexpr int kNotCommandLine = 10103;
constexpr int kDatabaseNotEditable = 13776;
constexpr int kFolderDenied = 13790;
constexpr int kParentFolderDenied = 13792;
constexpr int kFolderCreationDenied = 13793;
constexpr int kDatabaseCreationDenied = 13794;
constexpr int kXmlNeedsLogin = 13875;

struct AdvancedOperation {
    const char* name;
    uint32_t mask;
    int code;
};

constexpr AdvancedOperation kAdvancedOperations[] = {
    {"CSV", 1, 13871},        {"Replace", 2, 13872},    {"DeleteAll", 4, 13873},       {"ReLookup", 8, 13874},
    {"XML", 16, 13875},       {"RecordCopy", 32, 13876}, {"DownloadAttach", 64, 13877},
};

uint32_t RequestID(const char* name)
{
    return GetRequestArgs().GetValue(name).GetDWord();
}

bool Is(const char* text, const char* name)
{
    return StrICmp(text, name) == 0;
}

bool BeginsWith(const char* text, const char* prefix, int length)
{
    return StrNICmp(text, prefix, length) == 0;
}

} // namespace

// The program binds the process's rules after it has built its system
// object (and with it this gate), so a gate without rules of its own looks
// them up when it needs them.
HDatabaseAccessRules& HDatabaseAccessGate::Rules()
{
    HDatabaseAccessRules* rules = m_rules ? m_rules : ProcessRules();
    if (!rules)
        HTHROW(HServerException, kNoDatabase);
    return *rules;
}

HObject* HDatabaseAccessGate::User(HObject* user)
{
    return user ? user : m_system.GetLoginUser();
}

void HDatabaseAccessGate::DenyWithCode(int code)
{
    m_system.RequireLogin();
    throw code;
}

void HDatabaseAccessGate::Deny(int code)
{
    m_system.RequireLogin();
    HTHROW(HQVException, code);
}

bool HDatabaseAccessGate::Refuses(HDBAccessSetting* setting, uint32_t mask, HObject* user)
{
    return setting && (!setting->IsValid() || setting->IsDenied(mask, user));
}

bool HDatabaseAccessGate::Access(HArgs& args, const HValue*& result)
{
    const char* kind = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
    const char* object = args.GetCount() > 1 ? args.GetAt(1)->GetString() : "";
    const uint32_t id = args.GetCount() > 2 ? args.GetAt(2)->GetDWord() : 0;
    result = &HValue::GetNullValue();
    if (Is(kind, "CommandLine")) {
        if (!dynamic_cast<HServer&>(*GetServer()).IsCommandLine())
            HTHROW(HServerException, kNotCommandLine);
    } else if (Is(kind, "Advanced")) {
        CheckAdvanced(object);
    } else if (Is(kind, "Read") && Is(object, "RecordNoThrow")) {
        bool allowed = true;
        try {
            GetDatabaseByRequestDID(kRead, id, nullptr);
        } catch (...) {
            allowed = false;
        }
        result = allowed ? &GetTrueValue() : &GetFalseValue();
    } else if (Is(kind, "Read") && Is(object, "Folder")) {
        CheckFolderRead();
    } else if (Is(kind, "Write") && Is(object, "Folder")) {
        CheckFolderWrite();
    } else if (Is(kind, "Write") && Is(object, "Database")) {
        CheckDatabaseEdit();
    } else if (Is(kind, "Create") && Is(object, "Database")) {
        CheckDatabaseCreation();
    } else if (!RecordAccessBy(kind, object, id)) {
        return false;
    }
    return true;
}

// "Read", "Write", "Create" and "Delete" of a record; false for another kind.
bool HDatabaseAccessGate::RecordAccessBy(const char* kind, const char* object, uint32_t id)
{
    static constexpr struct {
        const char* kind;
        uint32_t right;
    } kKinds[] = {{"Read", kRead}, {"Write", kWrite}, {"Create", kCreate}, {"Delete", kDelete}};
    for (const auto& entry : kKinds) {
        if (Is(kind, entry.kind)) {
            if (Is(object, "Record"))
                GetDatabaseByRequestDID(entry.right, id, nullptr);
            return true;
        }
    }
    return false;
}

void HDatabaseAccessGate::CheckAdvanced(const char* operation)
{
    for (const AdvancedOperation& entry : kAdvancedOperations) {
        if (!Is(operation, entry.name))
            continue;
        if (entry.code == kXmlNeedsLogin) {
            try {
                GetDatabaseByRequestDID(kRead, 0, nullptr);
            } catch (const char*) {
                HTHROW(HQVException, kXmlNeedsLogin);
            }
        }
        HObject* user = User(nullptr);
        HDBAccessSetting* setting = Rules().FindAdvancedAccess(RequestID("DID"));
        if (Refuses(setting, entry.mask, user))
            DenyWithCode(entry.code);
        return;
    }
}

// A deleted or missing database raises 501; a parent folder that refuses
// the user every right, 13792.
void HDatabaseAccessGate::CheckExistingDatabase(uint32_t dbid, HObject* user)
{
    HDatabaseAccessRules& rules = Rules();
    if (rules.IsDatabaseDeleted(dbid) || !rules.DatabaseExists(dbid))
        HTHROW(HServerException, kNoDatabase);
    if (Refuses(rules.FindParentFolderAccess(dbid), kAll, user))
        Deny(kParentFolderDenied);
}

int HDatabaseAccessGate::CheckDatabaseRight(uint32_t right, uint32_t dbid, uint32_t recordId, HObject* user)
{
    if (right != kRead && right != kWrite && right != kCreate && right != kDelete)
        return 0;
    user = User(user);
    HDatabaseAccessRules& rules = Rules();
    CheckExistingDatabase(dbid, user);
    HDBAccessSetting* access = rules.FindDatabaseAccess(dbid);
    if (access && access->IsDenied(right, user) && !(right == kRead && rules.IsEditAllowed(dbid, user))) {
        m_system.RequireLogin();
        const bool creatorKeeps = (access->GetCreatorMask() & right) != 0 &&
                                  (recordId == 0 || rules.IsRecordCreator(dbid, recordId, user));
        if (!creatorKeeps)
            throw RecordRightRefusalCode(right);
    }
    if (recordId == 0)
        return 0;
    if (!rules.IsEditAllowed(dbid, user) && rules.IsAllRecordsReadDenied(dbid, user) &&
        !rules.IsRecordInUserQuery(dbid, recordId, user))
        throw RecordRightRefusalCode(right);
    return 0;
}

int HDatabaseAccessGate::GetDatabaseByRequestDID(uint32_t right, uint32_t recordId, HObject* user)
{
    return CheckDatabaseRight(right, RequestID("DID"), recordId, user);
}

void HDatabaseAccessGate::CheckFolder(uint32_t folderId, int code)
{
    HDBAccessSetting* access = nullptr;
    if (Rules().FindFolder(folderId, access) && Refuses(access, kAll, User(nullptr)))
        Deny(code);
}

// A request that opens or closes a folder in the tree ("Plus", "Minus") is
// not checked; "Plus<id>" or "Open<id>" name the folder instead of "ID".
void HDatabaseAccessGate::CheckFolderRead()
{
    HCGIArgs& parameters = GetRequestArgs();
    if (parameters.Find("Plus") || parameters.Find("Minus"))
        return;
    uint32_t folderId = RequestID("ID");
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const char* name = parameters.ItemAt(position)->GetName().GetText();
        if (BeginsWith(name, "Plus", 4) || BeginsWith(name, "Open", 4))
            folderId = static_cast<uint32_t>(std::strtoul(name + 4, nullptr, 10));
    }
    CheckFolder(folderId, kFolderDenied);
}

void HDatabaseAccessGate::CheckFolderWrite()
{
    CheckFolder(RequestID("ID"), kFolderDenied);
    if (!Rules().CanCreateFolder(User(nullptr)))
        Deny(kFolderCreationDenied);
}

void HDatabaseAccessGate::CheckDatabaseEdit()
{
    const uint32_t dbid = RequestID("DID");
    HObject* user = User(nullptr);
    CheckExistingDatabase(dbid, user);
    if (!Rules().IsEditAllowed(dbid, user))
        Deny(kDatabaseNotEditable);
}

void HDatabaseAccessGate::CheckDatabaseCreation()
{
    CheckFolder(RequestID("ID"), kFolderDenied);
    if (!Rules().CanCreateDatabase(User(nullptr)))
        Deny(kDatabaseCreationDenied);
}
