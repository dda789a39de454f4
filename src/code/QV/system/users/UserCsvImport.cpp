// The user CSV import (see UserCsvImport.h). The stored users and groups are
// read once into maps, so each row costs the same however many there are.
#include "QV/system/users/UserCsvImport.h"

#include <map>
#include <unordered_map>

#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/users/HUserLogic.h"
#include "QVObject/admin/UserCsvRows.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "QV/system/root/HSystem.h"
#include "platform/SystemRandom.h"

namespace {

constexpr int kInternal = 101;
constexpr int kNotStored = 501;
constexpr int kNoFile = 10302;
constexpr int kBadRecord = 10204;
constexpr int kTooManyRows = 14013;
constexpr size_t kMaxRows = 100000;
constexpr const char* kKeepPassword = "***************";
constexpr const char* kKeepRetype = "---------------";

HCollection* Collection(const char* name)
{
    HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject(name));
    if (!list)
        HTHROW(HServerException, kNotStored);
    return list;
}

std::vector<HImportUser> ReadRows(const char* path, const char* encoding, bool hasHeader, HCsvImportReport& report)
{
    HDraftCSVFile file;
    file.SetEncoding(encoding);
    HFileException error;
    if (!file.Open(path, &error))
        HTHROW(HServerException, kNoFile);
    const size_t header = hasHeader ? 1 : 0;
    std::vector<HImportUser> rows;
    for (size_t line = 1; file.ReadRow(); ++line) {
        if (line > kMaxRows + header)
            HTHROW(HQVException, kTooManyRows);
        if (line > header)
            rows.push_back(ReadImportUser(file.GetRow().GetCells(), static_cast<int32_t>(line)));
    }
    report.rows = static_cast<int32_t>(rows.size());
    if (file.HasSyntaxError())
        report.failures.push_back({static_cast<int32_t>(rows.size() + header + 1), kBadRecord});
    return rows;
}

// The groups by name, the first of a name winning as the lookup by
// property finds it; groups the import makes join the map.
class GroupsByName {
public:
    GroupsByName()
    {
        for (HIterator* it = Collection("Groups")->GetIterator(); it && it->HasNext();) {
            HObject* group = it->GetNext();
            m_ids.emplace(group->GetProperty("Name")->GetString() ? group->GetProperty("Name")->GetString() : "",
                          group->GetID());
        }
    }
    uint32_t Find(const std::string& name, int32_t line, std::vector<HCsvRowFailure>& notes)
    {
        const auto found = m_ids.find(name);
        if (found != m_ids.end())
            return found->second;
        const uint32_t id = HUserLogic::AddGroupByName(name.c_str());
        m_ids.emplace(name, id);
        notes.push_back({line, 0, "Group " + name});
        return id;
    }

private:
    std::unordered_map<std::string, uint32_t> m_ids;
};

HUserTexts Texts(const HImportUser& row, const char* password, const char* retype)
{
    return {row.name.c_str(), row.account.c_str(), row.yomi.c_str(), row.mail.c_str(),
            row.url.c_str(),  row.tel.c_str(),     password,         retype};
}

// The stored users by id, found in one walk of "Users" before the file is
// read (a lookup by id walks the list).
using StoredUsers = std::unordered_map<uint32_t, HObject*>;

void WriteRow(const HImportUser& row, const StoredUsers& stored, GroupsByName& groups,
              std::vector<HCsvRowFailure>& notes)
{
    uint32_t topGroup = row.topGroup.empty() ? 0 : groups.Find(row.topGroup, row.line, notes);
    std::vector<uint32_t> groupIDs;
    for (const std::string& name : row.groups)
        groupIDs.push_back(groups.Find(name, row.line, notes));
    const uint32_t* ids = groupIDs.empty() ? nullptr : groupIDs.data();
    const auto count = static_cast<int32_t>(groupIDs.size());
    // An empty password column never empties a stored password.
    const bool keep = row.password.empty() || row.password == "*";
    if (row.storedID != 0) {
        HObject* user = stored.at(row.storedID);
        if (topGroup == 0) {
            // A row that names no top group keeps the one the user has.
            HTarget* target = InterfaceOf<HTarget>(user);
            HObject* current = target ? target->GetRelation("Group") : nullptr;
            topGroup = current ? current->GetID() : 0;
        }
        const char* password = keep ? kKeepPassword : row.password.c_str();
        HUserLogic::ModifyUser(user, Texts(row, password, keep ? kKeepRetype : password), topGroup, ids, count,
                               false, nullptr, false);
        return;
    }
    std::string password = row.password;
    if (keep) {
        password = MakeRandomPassword();
        notes.push_back({row.line, 0, "Password " + password});
    }
    HUserLogic::AddUser(Texts(row, password.c_str(), password.c_str()), topGroup, ids, count, false, nullptr);
}

} // namespace

std::string MakeRandomPassword()
{
    // Letters and digits without the ones read for each other (0 O 1 l I).
    static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr size_t kLetters = sizeof(kAlphabet) - 1;
    std::string password;
    while (password.size() < 16 || !HSystemLogic::IsPasswordLengthOK(password.c_str())) {
        unsigned char bytes[16];
        if (!FillSystemRandom(bytes, sizeof(bytes)))
            HTHROW(HServerException, kInternal);
        for (unsigned char byte : bytes) {
            // Bytes at or above the last whole multiple of the alphabet are
            // passed over, so every letter is equally likely.
            if (byte < 256 - 256 % kLetters)
                password += kAlphabet[byte % kLetters];
        }
        if (password.size() > 64)
            HTHROW(HServerException, kInternal);
    }
    return password;
}

void ImportUserCSV(const char* path, const char* encoding, bool hasHeader, HUserImportReport& report)
{
    HUserLogic::RequireUserAdministration();
    report = HUserImportReport();
    HStoredAccounts accounts;
    StoredUsers storedUsers;
    for (HIterator* it = Collection("Users")->GetIterator(); it && it->HasNext();) {
        HObject* user = it->GetNext();
        storedUsers.emplace(user->GetID(), user);
        const char* account = user->GetProperty("Account")->GetString();
        if (account && *account)
            accounts[account].push_back(user->GetID());
    }
    std::vector<HImportUser> rows = ReadRows(path, encoding, hasHeader, report.rows);
    for (HImportUser& row : rows)
        row.storedID = row.userID != 0 && storedUsers.count(row.userID) ? row.userID : 0;
    const std::vector<size_t> good = MarkDuplicateAccounts(rows, accounts);

    // The rejected rows in file order; a syntax error found on reading
    // comes after every row.
    std::vector<HCsvRowFailure> failures;
    for (const HImportUser& row : rows) {
        if (row.code != 0)
            failures.push_back({row.line, row.code});
    }
    failures.insert(failures.end(), report.rows.failures.begin(), report.rows.failures.end());
    report.rows.failures = failures;

    GroupsByName groups;
    for (size_t index : good) {
        const HImportUser& row = rows[index];
        report.rows.lastLine = row.line;
        try {
            WriteRow(row, storedUsers, groups, report.notes);
        } catch (const HServerException& e) {
            report.rows.failures.push_back({row.line, e.GetCode()});
            throw;
        }
        ++report.rows.taken;
    }
}
