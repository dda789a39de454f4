// One row of the mail account import (see MailAccountImport.h).
#include "QVObject/mail/MailAccountImport.h"

#include <cstdlib>
#include <string>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns one CSV row into a new or changed mail account. ImportMailAccountRow checks the caller,
// reads the columns into an AccountRow, tests the lengths, and finds the user and the server
// before it writes anything. AccountFor then finds or adds the account, and the passwords go
// through StorePassword, sealed for the account's user and not for the acting administrator.
constexpr int kUnusable = 10201;
constexpr size_t kLongestLogin = 100;
constexpr size_t kLongestPassword = 64;
constexpr int kDefaultLeaveSpan = 100;

struct AccountRow {
    uint32_t userID = 0;
    std::string userName;
    uint32_t accountID = 0;
    uint32_t serverID = 0;
    std::string mail, login, password, smtpLogin, smtpPassword;
    int32_t leave = 0;
    int32_t suspend = 0;
};

uint32_t Number(const std::string& text)
{
    // Text that does not start with a number gives 0, so an empty user id column leads to the
    // lookup by name; "12abc" gives 12.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

AccountRow ReadRow(const HCsvRow& row)
{
    // Each call takes the next column from the cursor, so the order of these statements is the
    // column order of the file.
    HImportCursor cursor{row};
    AccountRow account;
    account.userID = Number(NextImportField(cursor));
    account.userName = NextImportField(cursor);
    account.accountID = Number(NextImportField(cursor));
    account.serverID = Number(NextImportField(cursor));
    // Steps over the unread column; without this call the mail address would be filled from it and
    // the later fields would shift by one.
    NextImportField(cursor);
    account.mail = NextImportField(cursor);
    account.login = NextImportField(cursor);
    account.password = NextImportField(cursor);
    account.smtpLogin = NextImportField(cursor);
    account.smtpPassword = NextImportField(cursor);
    account.leave = static_cast<int32_t>(std::atol(NextImportField(cursor).c_str()));
    account.suspend = static_cast<int32_t>(std::atol(NextImportField(cursor).c_str()));
    return account;
}

HObject* FindUser(const AccountRow& row)
{
    HObject* users = GetGeneralSystem()->GetObject("Users");
    // The name counts for id 0 alone: a nonzero id that matches nobody gives null, even when the
    // row's name would match.
    if (row.userID == 0)
        return FindItemByProperty(users, row.userName.c_str(), "Name", 0);
    HCollection* list = InterfaceOf<HCollection>(users);
    return list ? list->GetByID(row.userID) : nullptr;
}

HObject* AccountFor(HObject* user, uint32_t accountID)
{
    // An id the user does not have, 0 included, leads to a new account under an id of its own, so
    // importing a row with id 0 again adds another account.
    if (HObject* account = FindUserMailAccount(user, accountID))
        return account;
    HObject* list = GetMailAccountList(user);
    HPersist* account = CreateObjectByClassName("Object", list);
    InterfaceOf<HCollection>(list)->Add(account);
    return account;
}

// A masked value keeps the stored secret.
void StorePassword(HObject* account, const char* name, uint32_t owner, const std::string& password)
{
    // An empty password is no mask and is written as empty. For a new account a masked value
    // leaves the password unset.
    if (!password.empty() && password[0] == '*')
        return;
    WriteMailSecret(account, name, owner, HBasicString<>(password.c_str()));
}

} // namespace

int ImportMailAccountRow(const HCsvRow& row)
{
    RequireAdministratorID();
    RequireFormPost();
    const AccountRow input = ReadRow(row);
    if (input.login.size() > kLongestLogin || input.smtpLogin.size() > kLongestLogin ||
        input.password.size() > kLongestPassword || input.smtpPassword.size() > kLongestPassword)
        HTHROW(HServerException, kUnusable);
    HObject* user = FindUser(input);
    HObject* server = FindMailServer(input.serverID);
    if (!user || !server || server->GetProperty("Suspend")->GetInt() == 1)
        return 0;
    HObject* account = AccountFor(user, input.accountID);
    account->SetProperty("Mail", input.mail.c_str());
    account->SetProperty("MailServerID", static_cast<int>(input.serverID));
    account->SetProperty("Name", input.login.c_str());
    StorePassword(account, "_Password", user->GetID(), input.password);
    // Without an SMTP login name both stored SMTP values stay as they are, and the row's SMTP
    // password is not used.
    if (!input.smtpLogin.empty()) {
        account->SetProperty("SMTPName", input.smtpLogin.c_str());
        StorePassword(account, "_SMTPPassword", user->GetID(), input.smtpPassword);
    }
    account->SetProperty("Leave", static_cast<int>(input.leave));
    // Fills in a span of 100 when the account has none; a span chosen earlier is kept.
    if (input.leave != 0 && account->GetProperty("LeaveSpan")->IsEmpty())
        account->SetProperty("LeaveSpan", kDefaultLeaveSpan);
    account->SetProperty("Suspend", static_cast<int>(input.suspend));
    return 0;
}
