// Reading and checking the rows of the user CSV import (see UserCsvRows.h).
#include "QVObject/admin/UserCsvRows.h"

#include <cstdlib>

#include "QVObject/common/LinkURLCheck.h"
#include "TXTools/strings/TextChecks.h"

namespace {

constexpr int kBlankName = 10204;
constexpr int kLineBreak = 14007;
constexpr int kNotKana = 14003;
constexpr int kURLNotAllowed = 14005;
constexpr int kDuplicateAccount = 14102;

std::string Column(const HCsvRow& row, size_t index)
{
    return index < row.size() ? row[index] : std::string();
}

std::string TrimmedASCII(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Digits only and within 32 bits; anything else is no id.
uint32_t IdColumn(const std::string& text)
{
    const std::string digits = TrimmedASCII(text);
    if (digits.empty() || digits.size() > 10 || !IsDigits(digits.c_str()))
        return 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFULL ? 0 : static_cast<uint32_t>(value);
}

} // namespace

HImportUser ReadImportUser(const HCsvRow& row, int32_t line)
{
    HImportUser user;
    user.line = line;
    user.userID = IdColumn(Column(row, 0));
    user.name = Column(row, 1);
    if (IsBlank(user.name.c_str())) {
        user.code = kBlankName;
        return user;
    }
    if (user.name.find_first_of("\r\n") != std::string::npos) {
        user.code = kLineBreak;
        return user;
    }
    user.account = Column(row, 2);
    user.yomi = Column(row, 3);
    if (!IsKanaText(user.yomi.c_str(), -1)) {
        user.code = kNotKana;
        return user;
    }
    user.mail = Column(row, 4);
    const std::string url = Column(row, 5);
    if (!IsAllowedLinkURL(url.c_str(), false)) {
        user.code = kURLNotAllowed;
        return user;
    }
    user.url = TrimmedASCII(url);
    user.tel = Column(row, 6);
    user.password = Column(row, 7);
    user.topGroup = Column(row, 8);
    for (size_t index = 9; index < row.size(); ++index) {
        if (!row[index].empty())
            user.groups.push_back(row[index]);
    }
    return user;
}

std::vector<size_t> MarkDuplicateAccounts(std::vector<HImportUser>& rows, const HStoredAccounts& stored)
{
    std::vector<size_t> good;
    std::unordered_set<std::string> taken;
    for (size_t index = 0; index < rows.size(); ++index) {
        HImportUser& row = rows[index];
        if (row.code != 0)
            continue;
        if (!row.account.empty()) {
            bool duplicate = taken.count(row.account) != 0;
            if (!duplicate) {
                const auto found = stored.find(row.account);
                if (found != stored.end()) {
                    for (uint32_t id : found->second)
                        duplicate = duplicate || id != row.storedID;
                }
            }
            if (duplicate) {
                row.code = kDuplicateAccount;
                continue;
            }
            taken.insert(row.account);
        }
        good.push_back(index);
    }
    return good;
}
