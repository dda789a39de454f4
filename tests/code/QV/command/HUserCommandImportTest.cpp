// The User command's user import from files that Python's csv module wrote
// (the reference writer) in Shift_JIS (cp932) and UTF-8 with and without a
// byte-order mark: new and changed users, rows rejected by line number,
// duplicate accounts, groups made on the way, random passwords for new
// users without one, and imports that fail whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UserCommandFixture.h"
// Has Python write a CSV file to the place where the import expects it, calls ImportCSV in a
// request, and turns the answer, the "Errors" entries and the counts into one line of text. Tests
// compare that line whole or cut values out of it with After, then read users, groups and digests
// back from the stores. A successful import removes the file and a failed one leaves it, so a new
// import needs a Write first. The macro names the writer script and is defined ahead of the
// include of PythonCsvFile.h.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "QV/system/root/HQVErrorList.h"
#include "TXTools/crypto/PasswordDigest.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class UserImport : public UserCommands {
protected:
    void SetUp() override
    {
        UserCommands::SetUp();
        // Write needs this directory to exist. The call also makes missing parents and accepts a
        // directory that is already there.
        std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    }
    // The command is given no path, only an encoding and a header flag, so the file must lie
    // exactly here. Every Write uses this same path.
    std::string FilePath() const { return scratch / "tx5/file/Quaden/User"; }
    // The last parameter is Python's name for the encoding, which is separate from the name the
    // command gets as "fencoding".
    void Write(const Rows& rows, const char* python = "utf-8")
    {
        ASSERT_TRUE(WritePythonCsvRows(rows, FilePath(), python));
    }
    // The answer, then each entry of "Errors" as line:code or line:label,
    // then the report's Rows/Taken/Rejected.
    std::string Import(const char* encoding = "", bool header = true, Actor actor = kAdmin)
    {
        return InRequest(actor, [&] {
            std::string text = Call("User", "ImportCSV",
                                    {{"fencoding", TextValue(encoding)}, {"ItemName", IntegerValue(header ? 1 : 0)}});
            auto* errors = static_cast<HQVErrorList*>(GetQVSystem()->GetObject("Errors"));
            for (HIterator* it = errors->GetIterator(); it->HasNext();) {
                HObject* entry = it->GetNext();
                const std::string line = entry->GetProperty("Line")->GetString();
                const int code = entry->GetProperty("Code")->GetInt();
                // A code of 0 marks a notice and not an error, so its label is shown: "2:Group 開発"
                // for a group that was made, against "2:10204" for a rejected row.
                text += " " + line + ":" + (code ? std::to_string(code) : entry->GetProperty("Label")->GetString());
            }
            for (const char* count : {"Rows", "Taken", "Rejected"})
                text += std::string(" ") + count + "=" + errors->GetProperty(count)->GetString();
            return text;
        });
    }
    static std::string After(const std::string& text, const std::string& prefix)
    {
        // Returns the text from the prefix to the next space, or to the end if none follows, since
        // substr cuts an oversized count. From "Rows=11 Taken=4 Rejected=7" the prefix "Taken="
        // gives "4". A prefix that does not occur gives an empty string.
        const size_t at = text.find(prefix);
        if (at == std::string::npos)
            return "";
        const size_t start = at + prefix.size();
        return text.substr(start, text.find(' ', start) - start);
    }
};

// "Group" is the last name here, but a row may go on with more groups, and it may also stop early.
const std::vector<std::string> kHeader = {"ID", "Name", "Account", "Yomi", "Mail", "URL", "Tel", "Password",
                                          "Top", "Group"};

TEST_F(UserImport, UsersFromFilesOfEachEncoding)
{
    for (const CsvFileEncoding& encoding : kCsvFileEncodings) {
        SCOPED_TRACE(CsvEncodingName(encoding));
        // A new installation for each encoding: otherwise the second round would find takahashi
        // and the groups of the first, and the report would differ.
        MakeInstallation();
        const std::string taro = Id(userIDs["taro"]);
        // 髙 and ① are outside JIS X 0208: Windows' code page has them.
        Write({kHeader,
               {"", "髙橋①", "takahashi", "タカハシ", "t@example.com", " https://example.com/t ", "03-1", "pass-word1",
                "営業", "営業", "開発"},
               {taro, "太郎", "taro", "たろう", "", "", "", "*", "", "Sales"}},
              encoding.python);
        // 営業 is named as top group and as group but reported once. Sales gets no entry because it
        // already exists.
        EXPECT_EQ(Import(encoding.encoding), "(null) 2:Group 営業 2:Group 開発 Rows=2 Taken=2 Rejected=0");
        const std::string users = Users();
        const size_t at = users.find("takahashi[");
        ASSERT_NE(at, std::string::npos) << users;
        const std::string groups = Groups();
        EXPECT_EQ(groups.substr(0, groups.find(';') + 1), "Sales[" + taro + ",];");
        // Finding the user by this name also shows that both special characters were decoded
        // correctly.
        const uint32_t added = static_cast<uint32_t>(std::atoi(Answer(kAdmin, "User", "GetUIDFromName", {},
                                                                      {TextValue("髙橋①")}).c_str()));
        ASSERT_GT(added, 0U);
        EXPECT_EQ(Stored(added, "Yomi"), "タカハシ");
        EXPECT_EQ(Stored(added, "URL"), "https://example.com/t") << "the URL is stored trimmed";
        // The store holds a digest, so the password is verified against it and not compared as
        // text.
        EXPECT_TRUE(VerifyPasswordDigest("pass-word1", Stored(added, "_md5").c_str()));
        EXPECT_EQ(Stored(userIDs["taro"], "Name"), "太郎");
        EXPECT_FALSE(std::filesystem::exists(FilePath())) << "the uploaded file stays after its import";
    }
}

TEST_F(UserImport, RejectedRowsAreReportedByLineNumberAndLeaveNothing)
{
    const std::string taro = Id(userIDs["taro"]);
    const std::string hanako = Id(userIDs["hanako"]);
    // Lines are counted as CSV records: the line break inside the name of row 3 does not shift the
    // numbers, and the kanji reading is still reported as 4.
    Write({kHeader,
           {"", " \u3000", "blank"},                            // 2: a blank name
           {"", "Two\nLines", "lines"},                         // 3: a line break in the name
           {"", "Kanji", "kanji", "漢字"},                       // 4: a reading not in kana
           {"", "Script", "script", "", "", "javascript:alert(1)"}, // 5: a scheme not allowed
           {"", "Jiro", "jiro", "", "", "", "", "p-a-s-s1"},         // 6: taken
           {"", "Jiro2", "jiro", "", "", "", "", "p-a-s-s1"},        // 7: the account of row 6
           {"", "Jiro3", "JIRO", "", "", "", "", "p-a-s-s1"},        // 8: other letter case, taken
           {"", "Other", "hanako", "", "", "", "", "p-a-s-s1"},      // 9: a stored user's account
           {taro, "taro", "taro"},                              // 10: the user's own account
           {hanako, "hanako", "taro"},                          // 11: taro's account
           {"", "Short"}});                                     // 12: three columns and less are enough
    const std::string report = Import();
    EXPECT_EQ(report.substr(0, report.find(" 12:")),
              "(null) 2:10204 3:14007 4:14003 5:14005 7:14102 9:14102 11:14102");
    EXPECT_EQ(After(report, "Rows="), "11");
    EXPECT_EQ(After(report, "Taken="), "4");
    EXPECT_EQ(After(report, "Rejected="), "7");
    // jiro and JIRO are two accounts. The closing "[];" is the user of row 12, whose row has no
    // account column.
    EXPECT_EQ(Users(), "admin[];taro[];hanako[];jiro[];JIRO[];[];");
    EXPECT_EQ(Stored(userIDs["hanako"], "Account"), "hanako");
}

TEST_F(UserImport, NewUsersWithoutAPasswordGetARandomOneShownOnce)
{
    const std::string taro = Id(userIDs["taro"]);
    const std::string hanako = Id(userIDs["hanako"]);
    // Both digests are read before the import, to compare with what is stored after it.
    const std::string digest = Stored(userIDs["taro"], "_md5");
    const std::string hanakoDigest = Stored(userIDs["hanako"], "_md5");
    // Two new users and two stored ones, each pair with "*" once and without a password once. Only
    // the new ones may get a random password.
    Write({{"", "Star", "star", "", "", "", "", "*"},
           {"", "Empty", "empty"},
           {taro, "taro", "taro", "", "", "", "", "*"},
           {hanako, "hanako", "hanako", "", "", "", "", ""}});
    const std::string report = Import("", false);
    const std::string star = After(report, " 1:Password ");
    const std::string empty = After(report, " 2:Password ");
    // After gives an empty string for a missing entry, so this also fails if no password was
    // reported.
    ASSERT_GE(star.size(), 16U) << report;
    ASSERT_GE(empty.size(), 16U) << report;
    EXPECT_NE(star, empty);
    EXPECT_EQ(report.find(" 3:"), std::string::npos) << "a stored user is given no password: " << report;
    EXPECT_EQ(report.find(" 4:"), std::string::npos) << "a stored user is given no password: " << report;
    const uint32_t starID = static_cast<uint32_t>(
        std::atoi(Answer(kAdmin, "User", "GetUIDFromName", {}, {TextValue("Star")}).c_str()));
    const uint32_t emptyID = static_cast<uint32_t>(
        std::atoi(Answer(kAdmin, "User", "GetUIDFromName", {}, {TextValue("Empty")}).c_str()));
    // The password in the report must be the one that was stored, since the digest does not give
    // it back.
    EXPECT_TRUE(VerifyPasswordDigest(star.c_str(), Stored(starID, "_md5").c_str()));
    EXPECT_TRUE(VerifyPasswordDigest(empty.c_str(), Stored(emptyID, "_md5").c_str()));
    EXPECT_FALSE(VerifyPasswordDigest("", Stored(starID, "_md5").c_str()));
    // The password must not appear in readable form inside the stored value.
    EXPECT_EQ(Stored(starID, "_md5").find(star), std::string::npos);
    EXPECT_EQ(Stored(userIDs["taro"], "_md5"), digest) << "'*' keeps a stored password";
    EXPECT_EQ(Stored(userIDs["hanako"], "_md5"), hanakoDigest) << "an empty column keeps a stored password";
}

TEST_F(UserImport, GroupsNamedByTheFileAreMadeOnce)
{
    // Dev is named three times over both rows, as top group and as group, and B's row has an empty
    // group column.
    Write({{"", "A", "a", "", "", "", "", "p-a-s-s1", "Dev", "Dev", "Sales"},
           {"", "B", "b", "", "", "", "", "p-a-s-s1", "Dev", "", "QA"}});
    EXPECT_EQ(Import("", false), "(null) 1:Group Dev 2:Group QA Rows=2 Taken=2 Rejected=0");
    const std::string groups = Groups();
    // Each group ends with a semicolon, so three means Sales, Dev and QA. A second Dev would make
    // four.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), ';'), 3) << groups;
    const uint32_t a = static_cast<uint32_t>(std::atoi(Answer(kAdmin, "User", "GetUIDFromName", {}, {TextValue("A")}).c_str()));
    const uint32_t b = static_cast<uint32_t>(std::atoi(Answer(kAdmin, "User", "GetUIDFromName", {}, {TextValue("B")}).c_str()));
    EXPECT_EQ(groups.substr(0, groups.find(';') + 1), "Sales[" + Id(a) + ",];");
    // Only A is a member. B names Dev as top group, and that alone does not put B in it.
    EXPECT_NE(groups.find("Dev[" + Id(a) + ",];"), std::string::npos) << groups;
    EXPECT_NE(groups.find("QA[" + Id(b) + ",];"), std::string::npos) << groups;
    // B's top group is the Dev that A's row made.
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(b);
                            // This relation is the user's top group, not the membership that
                            // Groups() lists.
                            HObject* top = InterfaceOf<HTarget>(user)->GetRelation("Group");
                            return std::string(top ? top->GetProperty("Name")->GetString() : "(none)");
                        }),
              "Dev");
}

TEST_F(UserImport, AnImportThatFailsStoresNothing)
{
    // A copy of the stores' rows, compared again after each of the refused imports below.
    const std::map<std::string, std::string> before = StoreRows();
    // The write of row 2 fails (a password over 64 bytes): row 1's user and
    // group are not stored either.
    Write({{"", "A", "a", "", "", "", "", "p-a-s-s1", "New"}, {"", "B", "b", "", "", "", "", std::string(65, 'x')}});
    // The code stands alone, without counts: the call did not return to the lines that add the
    // report. A rejected row, in contrast, leaves the import running.
    EXPECT_EQ(Import("", false), "code 10201");
    EXPECT_EQ(StoreRows(), before);
    EXPECT_TRUE(std::filesystem::exists(FilePath()));

    // More than 100,000 data lines: refused before anything is written; the
    // header line counts apart.
    ASSERT_TRUE(WritePythonCsv(
        picojson::object{{"repeat", picojson::value(picojson::array{
                                        picojson::value(picojson::array{picojson::value(""), picojson::value("N")}),
                                        picojson::value(100001.0)})}},
        FilePath(), "utf-8"));
    // 100001 rows without a header, one more than the limit.
    EXPECT_EQ(Import("", false), "code 14013");
    EXPECT_EQ(StoreRows(), before);
    // The access rule comes before the file.
    EXPECT_EQ(Import("", true, kUser), "code 10104");
    // A guest gets a different code from a signed-in user without the right.
    EXPECT_EQ(Import("", true, kGuest), "code 10102");
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(UserImport, EveryRejectedRowIsReported)
{
    Rows rows;
    // Each of these rows has a blank name and is rejected with 10204.
    for (int i = 0; i < 150; ++i)
        rows.push_back({"", ""});
    rows.push_back({"", "Last", "last", "", "", "", "", "p-a-s-s1"});
    Write(rows);
    const std::string report = Import("", false);
    EXPECT_EQ(After(report, "Rejected="), "150");
    EXPECT_NE(report.find(" 150:10204 Rows=151 Taken=1"), std::string::npos) << report.substr(report.size() - 80);
    EXPECT_NE(Users().find("last[]"), std::string::npos);
}

} // namespace
