// The rows of the user CSV import, in UTF-8 or Shift_JIS, read and checked
// as the import reads them, against a few stored accounts. Properties: each
// row has one of the import's codes, a good row holds what the checks let
// through, and the duplicate accounts are exactly those a plain quadratic
// walk over the rows finds (an earlier good row's account, or a stored
// account of another user).
//
// Input: a byte (bit 0 Shift_JIS), then the CSV text.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/admin/UserCsvRows.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "QVObject/common/LinkURLCheck.h"
#include "TXTools/strings/TextChecks.h"

namespace {

// Stored users 1 to 3, accounts "taro", "hanako" and "Taro" (another user's,
// letter case counts).
const HStoredAccounts& StoredAccounts()
{
    static const HStoredAccounts accounts = {{"taro", {1}}, {"hanako", {2}}, {"Taro", {3}}};
    return accounts;
}

bool IsCode(int code)
{
    for (int known : {0, 10204, 14007, 14003, 14005, 14102}) {
        if (code == known)
            return true;
    }
    return false;
}

// The duplicate check written from its rule, one row at a time against
// every earlier row still good.
std::vector<bool> QuadraticDuplicates(const std::vector<HImportUser>& rows)
{
    std::vector<bool> duplicate(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].code != 0 || rows[i].account.empty())
            continue;
        for (size_t j = 0; j < i; ++j) {
            if (rows[j].code == 0 && !duplicate[j] && rows[j].account == rows[i].account)
                duplicate[i] = true;
        }
        for (const auto& [account, ids] : StoredAccounts()) {
            for (uint32_t id : ids)
                duplicate[i] = duplicate[i] || (account == rows[i].account && id != rows[i].storedID);
        }
    }
    return duplicate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* encoding = (input.TakeByte() & 1) ? "Shift_JIS" : "";
    const std::string bytes = input.TakeRest();
    const std::string path = ScratchFolder() + "/users.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    HDraftCSVFile file;
    file.SetEncoding(encoding);
    HFileException error;
    FUZZ_CHECK(file.Open(path.c_str(), &error));
    std::vector<HImportUser> rows;
    for (int32_t line = 1; file.ReadRow(); ++line) {
        FUZZ_CHECK(static_cast<size_t>(line) <= bytes.size() + 1);
        HImportUser row = ReadImportUser(file.GetRow().GetCells(), line);
        FUZZ_CHECK(row.line == line);
        // A row naming stored user 1 to 3 changes that user.
        row.storedID = row.userID >= 1 && row.userID <= 3 ? row.userID : 0;
        rows.push_back(row);
    }
    std::vector<HImportUser> read = rows;
    const std::vector<bool> expected = QuadraticDuplicates(read);
    const std::vector<size_t> good = MarkDuplicateAccounts(rows, StoredAccounts());

    size_t next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const HImportUser& row = rows[i];
        FUZZ_CHECK(IsCode(row.code));
        FUZZ_CHECK((row.code == 14102) == (read[i].code == 0 && expected[i]));
        FUZZ_CHECK((row.code == 0) == (next < good.size() && good[next] == i));
        if (row.code != 0)
            continue;
        ++next;
        FUZZ_CHECK(!IsBlank(row.name.c_str()));
        FUZZ_CHECK(row.name.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(IsKanaText(row.yomi.c_str(), -1));
        FUZZ_CHECK(IsAllowedLinkURL(row.url.c_str(), false));
        // Stored trimmed of ASCII white space at both ends.
        const std::string blanks = " \t\r\n\v\f";
        FUZZ_CHECK(row.url.empty() ||
                   (blanks.find(row.url.front()) == std::string::npos && blanks.find(row.url.back()) == std::string::npos));
        for (const std::string& group : row.groups)
            FUZZ_CHECK(!group.empty());
    }
    FUZZ_CHECK(next == good.size());
    return 0;
}
