// The System command's imports, uploads and request-parameter helpers in a
// scratch installation: parameter texts of any length, the query list, the
// administrator's draft lists, the root's "Args" walk, uploads that stay
// in their own folder whatever names they are given, and the CSV imports
// of files written by Python's csv module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystemArgs.h"
#include "QV/system/root/HValueVector.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
// Tells the header included next which script writes the CSV files, so it has to be defined before
// that include. QV_SOURCE_ROOT must be a string literal for the two parts to join.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"

namespace {

// Works on three kinds of input: the request's parameter list, its multipart uploads and files
// placed in tx5/file/Quaden. The helpers turn lists and folders into plain text or maps, so a
// whole result is compared at once, with its order and value types.
class SystemCommandImports : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        MakeMainStore({}, {"admin", "taro", "hanako"});
        // The imports read their CSV file from this folder, and the tests write it there
        // themselves, so the folder has to exist beforehand.
        std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    }
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Each request parameter as "name=value:tag;", in list order.
    static std::string ParameterList()
    {
        std::string text;
        const HCGIArgs& list = GetRequestArgs();
        // Walks the list by its own links and so shows order and duplicates. The number after the
        // colon is the value's tag; in the tests below 1 is an integer, 3 a text, 4 a "ts." value
        // and 5 a "da." value.
        for (auto position = list.GetHeadPosition(); position; position = position->pNext) {
            const HProperty* item = HCGIArgs::ItemAt(position);
            text += std::string(item->GetName().GetText()) + "=" + item->GetValue().GetString() + ":" +
                    std::to_string(item->GetValue().GetTag()) + ";";
        }
        return text;
    }
    // The values of a value list as "text:tag,".
    static std::string Values(HObject* list)
    {
        // A null list gives an empty text, as does an object without the vector interface, since
        // the loop condition tests the pointer first. A missing list thus shows up as a failed
        // comparison and not as a crash.
        auto* vector = list ? InterfaceOf<HVector>(list) : nullptr;
        std::string text;
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            text += std::string(vector->GetAt(i)->GetString()) + ":" + std::to_string(vector->GetAt(i)->GetTag()) + ",";
        return text;
    }
    // The request's upload of that field, a file holding bytes.
    void AddUpload(const char* field, const char* clientName, const std::string& bytes)
    {
        // The counter gives each upload a file of its own, so two uploads in one test do not
        // overwrite each other. The folder tx5/tmp is left out by Files().
        const std::string path = scratch.Path() + "/tx5/tmp/upload-" + std::to_string(++m_uploads);
        std::ofstream(path, std::ios::binary) << bytes;
        HFileItem* upload = GetMultiPart().Add(field);
        // The name sent by the client is the item's value, while the bytes lie under the path
        // given to SetFile. The two are independent, which lets a test send a misleading client
        // name.
        upload->GetValue().SetString(clientName);
        upload->SetFile("text/csv", path.c_str());
    }
    // Every regular file below the installation's folder tx5, by path
    // relative to it, with its bytes.
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tx5")) {
            // Leaves out the stores and the folders tmp, session and data, whose contents do not
            // belong to the comparison. Files in other places below tx5 are listed, so an upload
            // that lands in the wrong folder there appears as an extra entry.
            if (!entry.is_regular_file() || entry.path().extension() == ".odbx" ||
                entry.path().string().find("/tx5/tmp/") != std::string::npos ||
                entry.path().string().find("/tx5/session/") != std::string::npos ||
                entry.path().string().find("/tx5/data/") != std::string::npos)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), scratch / "tx5").string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    int m_uploads = 0;
};

TEST_F(SystemCommandImports, ParameterTextsOfAnyLength)
{
    const std::string longName(1000, 'n');
    // Longer than 65535 characters, so a length kept in 16 bits would cut it.
    const std::string longValue(70000, 'v');
    // A known name is matched in any case, replaces the value and keeps its spelling: "a=1" turns
    // "A=old" into "A=1". A part without a name is skipped, one without "=" gets an empty text,
    // and nothing is decoded: "%41+b" stays as it is. "e=1=2" is split at the first "=": its value
    // "1=2" is a text with tag 3, where a value of "2" would have had tag 1.
    const struct {
        std::string text;
        std::string parameters;  // the list after it, which held "A=old"
    } cases[] = {
        {"a=1&b=&c", "A=1:1;b=:3;c=:3;"},
        {"=x&d=4", "A=old:3;d=4:1;"},
        {"q=%41+b", "A=old:3;q=%41+b:3;"},
        {"x=da.2024.2.29&y=-12&z=ts.1700000000", "A=old:3;x=da.2024.2.29:5;y=-12:1;z=ts.1700000000:4;"},
        {"&&a=2&", "A=2:1;"},
        {"e=1=2", "A=old:3;e=1=2:3;"},
        {"名前=値&", "A=old:3;名前=値:3;"},
        {longName + "=" + longValue, "A=old:3;" + longName + "=" + longValue + ":3;"},
    };
    for (const auto& c : cases) {
        const std::string answer = InRequest(kGuest, [&] {
            // Starts from a list that holds "A=old" and nothing else, so the expected text can
            // name the complete list.
            GetRequestArgs().DeleteAll();
            GetRequestArgs().Add("A")->GetValue().SetString("old");
            const std::string answer = Call("System", "ParseParameter", {}, {TextValue(c.text.c_str())});
            return answer + " " + ParameterList();
        });
        // Compared inside EXPECT_TRUE with shortened texts in the message, because EXPECT_EQ would
        // print the 70000 characters in full on a failure.
        EXPECT_TRUE(answer == "(null) " + c.parameters) << c.text.substr(0, 40) << ": " << answer.substr(0, 200);
    }
}

TEST_F(SystemCommandImports, TheQueryListLeavesOutThePageAndTheButtons)
{
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            HValueVector list;
                            GetRequestArgs().DeleteAll();
                            // Each parameter has its own name as value, so a pair in the result
                            // shows at once where it came from. "page", "SUBMIT" and "group" are
                            // left out; "Group2" stays, so the name is compared as a whole and not
                            // by its beginning.
                            for (const char* name : {"page", "Text", "SUBMIT", "ID", "group", "Group2"})
                                GetRequestArgs().Add(name)->GetValue().SetString(name);
                            GetRequestArgs().Add("N")->GetValue().SetInt(5);
                            HArgs args;
                            args.Add(HValue().SetObject(&list));
                            // The command fills the list handed to it, so the result is read from
                            // the list afterwards and the call's answer is not used. Names and
                            // values alternate: "N" with the integer 5 becomes "N:3,5:1,".
                            Call("System", "GetQueryString", {}, {HValue().SetObject(&list)});
                            return Values(&list);
                        }),
              "Text:3,Text:3,ID:3,ID:3,Group2:3,Group2:3,N:3,5:1,");
}

TEST_F(SystemCommandImports, TheAdministratorsDraftLists)
{
    // "SSID" names the draft. The other fields are repeated with mixed values to show the filters:
    // the id list keeps the integers 7 and 3 and drops "x", while the item list keeps all three,
    // with "007" turned into the integer 7, and "7a" and the empty text left as texts.
    const Parameters request = {{"SSID", TextValue("2-draft")},
                                {"UID", IntegerValue(7)},
                                {"UID", TextValue("x")},
                                {"UID", IntegerValue(3)},
                                {"Item", TextValue("007")},
                                {"Item", TextValue("7a")},
                                {"Item", TextValue("")}};
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            // Answers the number of ids kept, 2 of the 3 posted. The field is
                            // found as "uid" although it was posted as "UID".
                            const std::string ids = Call("System", "SetIDDraft", request, {TextValue("uid")});
                            // Passes no parameters of its own: it reads the "Item" fields that the
                            // call before it put into the same request, so the two calls cannot
                            // change places.
                            const std::string items = Call("System", "SetCSVItem", {}, {TextValue("ITEM")});
                            HArgs none;
                            HObject* command = GetQVSystem()->GetObject("Command")->GetObject("System");
                            // Called on the command object itself because the result is a list;
                            // Call returns text, from which the items and their tags could not be
                            // read.
                            const std::string idList = Values(command->Call("GetIDDraft", none)->GetObject());
                            const std::string itemList = Values(command->Call("GetCSVDraft", none)->GetObject());
                            return ids + " " + items + " " + idList + " " + itemList;
                        }),
              "2 (null) 7:1,3:1, 7:1,7a:3,:3,");
    // The lists stay in the draft for the next request of the same draft.
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            HArgs none;
                            // This request carries the draft's name and no "UID" at all, so the
                            // ids it reads can come from the stored draft alone.
                            GetRequestArgs().Add("SSID")->GetValue().SetString("2-draft");
                            HObject* command = GetQVSystem()->GetObject("Command")->GetObject("System");
                            return Values(command->Call("GetIDDraft", none)->GetObject());
                        }),
              "7:1,3:1,");
}

TEST_F(SystemCommandImports, TheRootsArgsWalkTheParametersInOrder)
{
    EXPECT_EQ(InRequest(kGuest,
                        [] {
                            GetRequestArgs().DeleteAll();
                            // Two parameters named "b" around an "a": the expected text shows that
                            // duplicates are both visited and that the walk follows the list,
                            // without sorting.
                            GetRequestArgs().Add("b")->GetValue().SetString("2");
                            GetRequestArgs().Add("a")->GetValue().SetInt(1);
                            GetRequestArgs().Add("b")->GetValue().SetString("3");
                            HObject* args = GetQVSystem()->GetObject("ARGS");
                            auto* collection = InterfaceOf<HCollection>(args);
                            // Read before the walk begins, when there is no current parameter: the
                            // property is then an empty value, which shows as "none;".
                            std::string text = args->GetProperty("Name")->GetTag() == HValue::kEmpty ? "none;" : "?;";
                            for (HIterator* it = collection->GetIterator(); it->HasNext();) {
                                HObject* current = it->GetNext();
                                text += std::string(current->GetProperty("name")->GetString()) + "=" +
                                        current->GetProperty("VALUE")->GetString() + ";";
                            }
                            try {
                                // Called for its effect: it puts the walk back to the start. With
                                // three parameters, three calls of GetNext succeed and the fourth
                                // throws; if it did not, the closing "end" would be missing from
                                // the text.
                                collection->GetIterator();
                                for (int i = 0; i < 4; ++i)
                                    static_cast<HSystemArgs*>(args)->GetNext();
                            } catch (const HInvalidArgumentException&) {
                                text += "end";
                            }
                            return text;
                        }),
              "none;b=2;a=1;b=3;end");
}

TEST_F(SystemCommandImports, AnUploadGoesOnlyToItsOwnFolder)
{
    const std::string taro = Id(userIDs["taro"]);
    // One character more than the 255 that a later row shows to be accepted.
    const std::string longName(256, 'a');
    // The refusals differ by cause: 10102 for a guest, 10104 for a user who writes to the folder
    // "Quaden" in any letter case, and 10201 for a folder or file name that is not a plain one.
    // That covers separators of both kinds, "..", a tab, an empty name, one that is too long and
    // one made of digits. With perUser 1 the sender's id becomes a folder in between, as in
    // file/Personal/<id>/Anniversary.
    const struct {
        Actor actor;
        const char* folder;
        std::string name;
        int perUser;
        const char* answer;
        std::string stored;  // the file the upload became, below tx5
    } cases[] = {
        {kUser, "Calendar", "Schedule", 0, "(null)", "file/Calendar/Schedule"},
        {kUser, "Personal", "Anniversary", 1, "(null)", "file/Personal/" + taro + "/Anniversary"},
        {kAdmin, "Quaden", "User", 0, "(null)", "file/Quaden/User"},
        {kUser, "quaden", "User", 0, "code 10104", ""},
        {kUser, "Calendar", "../Quaden/User", 0, "code 10201", ""},
        {kUser, "Calendar", "..", 0, "code 10201", ""},
        {kUser, "..", "data", 0, "code 10201", ""},
        {kUser, "Calendar/..", "x", 0, "code 10201", ""},
        {kUser, "/etc", "passwd", 0, "code 10201", ""},
        {kUser, "Calendar", "/tmp/x", 0, "code 10201", ""},
        {kUser, "Calendar", "..\\..\\x", 0, "code 10201", ""},
        {kUser, "Calendar", "a\\b", 0, "code 10201", ""},
        {kUser, "Calendar", "a\tb", 0, "code 10201", ""},
        {kUser, "Calendar", longName, 0, "code 10201", ""},
        {kUser, "Calendar", std::string(255, 'a'), 0, "(null)", "file/Calendar/" + std::string(255, 'a')},
        {kUser, "Calendar", "", 0, "code 10201", ""},
        {kUser, "", "Schedule", 0, "code 10201", ""},
        // A stored object's file is named by its id.
        {kUser, "User", taro, 0, "code 10201", ""},
        {kAdmin, "Quaden", "12", 0, "code 10201", ""},
        {kGuest, "Calendar", "Schedule", 0, "code 10102", ""},
        {kGuest, "Personal", "Anniversary", 1, "code 10102", ""},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so Files() shows what this case stored and
        // nothing of the one before. It also means that an accepted upload has to create its own
        // target folder.
        std::filesystem::remove_all(scratch / "tx5/file");
        std::filesystem::create_directories(scratch / "tx5/file");
        const std::string answer = InRequest(c.actor, [&] {
            GetMultiPart().DeleteAll();
            // The client's file name is a path on purpose. The expected files are named by the
            // method's arguments alone, so it must have no influence. The field "FILE" is found
            // through the argument "File", in any letter case.
            AddUpload("FILE", "../../../etc/passwd", "uploaded bytes");
            return Call("System", "Upload", {},
                        {TextValue("File"), TextValue(c.folder), TextValue(c.name.c_str()), IntegerValue(c.perUser)});
        });
        EXPECT_EQ(answer, c.answer) << c.folder << " " << c.name.substr(0, 20);
        // Stays empty for a refused case, which then demands that no file at all was left in the
        // listed folders, not merely that the target is missing.
        std::map<std::string, std::string> expected;
        if (!c.stored.empty())
            expected[c.stored] = "uploaded bytes";
        EXPECT_EQ(Files(), expected) << c.folder << " " << c.name.substr(0, 20);
    }
    // The named field must be there.
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            GetMultiPart().DeleteAll();
                            AddUpload("Other", "x.csv", "bytes");
                            return Call("System", "Upload", {},
                                        {TextValue("File"), TextValue("Calendar"), TextValue("Schedule")});
                        }),
              "code 10302");
    // A new upload replaces the file of the same name.
    for (const char* bytes : {"first", "second"}) {
        InRequest(kUser, [&] {
            GetMultiPart().DeleteAll();
            AddUpload("File", "x.csv", bytes);
            return Call("System", "Upload", {}, {TextValue("File"), TextValue("Calendar"), TextValue("Schedule")});
        });
    }
    // The complete set of files: the last case of the table was refused after the folder had been
    // emptied, and the upload under "Other" was refused too. "second" shows that the old bytes
    // were replaced and no second file was made.
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"file/Calendar/Schedule", "second"}}));
}

TEST_F(SystemCommandImports, LinksFromCsvFilesInBothEncodings)
{
    // Pairs Python's name of an encoding with the one the form posts. "utf-8-sig" puts a byte
    // order mark in front of the same text, so the import has to accept "UTF-8" with and without
    // it.
    const struct {
        const char* python;
        const char* fencoding;
    } encodings[] = {{"cp932", "Shift_JIS"}, {"utf-8-sig", "UTF-8"}, {"utf-8", "UTF-8"}};
    for (const auto& e : encodings) {
        ASSERT_TRUE(WritePythonCsvRows({{"Name", "URL", "Memo"},
                                        {"社内ポータル", " https://portal.example.jp/ ", "毎朝"},
                                        {"", "https://x.example/", ""},
                                        {"Bad", "javascript:alert(1)", ""},
                                        {"Mail", "mailto:info@example.jp", "問い合わせ"}},
                                       scratch.Path() + "/tx5/file/Quaden/Link", e.python));
        EXPECT_EQ(InRequest(kAdmin,
                            [&] {
                                const std::string answer =
                                    Call("System", "ImportLinkCSV",
                                         {{"fencoding", TextValue(e.fencoding)}, {"ItemName", IntegerValue(1)}});
                                std::string lines;
                                auto* errors = InterfaceOf<HCollection>(GetQVSystem()->GetObject("Errors"));
                                for (HIterator* it = errors->GetIterator(); it->HasNext();) {
                                    HObject* entry = it->GetNext();
                                    lines += " " + std::to_string(entry->GetProperty("Line")->GetInt()) + ":" +
                                             std::to_string(entry->GetProperty("Code")->GetInt());
                                }
                                return answer + lines;
                            }),
                  "2 3:10204 4:14005")
            << e.python;
    }
    // The same names and addresses update their links rather than add.
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            // Three imports of the same rows have run by now, so two links and not
                            // six show that they were updated. The address was written with blanks
                            // around it and is stored without them.
                            std::string text;
                            HObject* bookmark = store.GetObject("Bookmark");
                            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
                            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
                                HObject* link = it->GetNext();
                                text += std::string(link->GetProperty("Name")->GetString()) + "|" +
                                        link->GetProperty("URL")->GetString() + "|" +
                                        link->GetProperty("Memo")->GetString() + ";";
                            }
                            return text;
                        }),
              "社内ポータル|https://portal.example.jp/|毎朝;Mail|mailto:info@example.jp|問い合わせ;");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Quaden/Link"));
    // No file: the driver's 10302.
    EXPECT_EQ(Answer(kAdmin, "System", "ImportLinkCSV", {{"fencoding", TextValue("UTF-8")}}), "code 10302");
}

TEST_F(SystemCommandImports, AUsersPersonalDataFromACsvFile)
{
    const std::string taro = Id(userIDs["taro"]);
    const std::string file = scratch.Path() + "/tx5/file/Quaden/UserData";
    // As the program binds it: the request's own personal store switched;
    // the bound hooks come back at the end, whatever happens.
    struct Restore {
        // Copies the bound hooks when the object is made, before they are replaced below. The
        // destructor puts them back even when an ASSERT leaves the test early, so later tests do
        // not run with this test's hook.
        HUserSwitchHooks bound = GetUserSwitchHooks();
        ~Restore() { SetUserSwitchHooks(bound); }
    } restore;
    // Starts from the bound hooks and replaces a single one, so the others keep working as before.
    HUserSwitchHooks hooks = restore.bound;
    hooks.switchPersonalStore = [](uint32_t id) {
        return dynamic_cast<HQVDataSystemLayer&>(HSystem::GetInstance()).SwitchPersonalStore(id);
    };
    SetUserSwitchHooks(hooks);
    const auto personalLinks = [&] {
        // The personal store is a file named by the user's id, apart from the main store. Missing
        // links give an empty text, which is what the failed import below must leave.
        return ReadStore("personal/" + taro + ".odbx", [](HSQLiteDatabase& store) {
            std::string text;
            HObject* bookmark = store.GetObject("Personal")->GetObject("Bookmark");
            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();)
                text += std::string(it->GetNext()->GetProperty("Name")->GetString()) + ";";
            return text;
        });
    };
    // A row that fails ends the import, and the request keeps none of it.
    ASSERT_TRUE(WritePythonCsvRows({{"Version", "x", "7", "0"}, {"User", "somebody else"}, {"PersonalLink", "A"}},
                                   file, "cp932"));
    const Parameters request = {{"fencoding", TextValue("Shift_JIS")}, {"ID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))}};
    // The second row names somebody other than the user being imported, which gives 14132.
    EXPECT_EQ(Answer(kAdmin, "System", "ImportUserData", request), "code 14132");
    EXPECT_EQ(personalLinks(), "");

    // The same layout with an empty "User" row, which is accepted, and two links that must arrive
    // in the order of the file.
    ASSERT_TRUE(WritePythonCsvRows({{"Version", "x", "7", "0"},
                                    {"User", ""},
                                    {"PersonalLink", "社内", "https://intra.example/", ""},
                                    {"PersonalLink", "Wiki", "https://wiki.example/", ""}},
                                   file, "cp932"));
    EXPECT_EQ(Answer(kAdmin, "System", "ImportUserData", request), "(null)");
    EXPECT_EQ(personalLinks(), "社内;Wiki;");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SystemCommandImports, MailAccountsFromACsvFile)
{
    // A row for a user without mail settings is skipped; the file goes.
    ASSERT_TRUE(WritePythonCsvRows({{"UID", "Name", "Account", "Server"}, {"999999", "nobody", "0", "1"}},
                                   scratch.Path() + "/tx5/file/Quaden/MailAccount", "utf-8"));
    // The only data row names the user 999999, whom this store does not have, so the count is 0
    // and not an error code. The file is removed even though nothing was imported.
    EXPECT_EQ(Answer(kAdmin, "System", "ImportMailAccount",
                     {{"fencoding", TextValue("UTF-8")}, {"ItemName", IntegerValue(1)}}),
              "0");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Quaden/MailAccount"));
}

} // namespace
