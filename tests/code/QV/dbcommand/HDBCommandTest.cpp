// The command object "DB" as the pages call it, one request per step in a
// scratch installation: the method table, search drafts under draft keys,
// file sizes, the export limits, the administrator's settings, log
// clean-ups and extra link schemes, and the user look-ups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "TXTools/values/HDate.h"
#include "command/CommandFixture.h"
#include "command/CommandTestSupport.h"
#include "CapturedOutput.h"
#include "objects/model/HVector.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "QV/system/root/HQVSystem.h"

namespace {

// Drives the "DB" command as an administrator, a user or a guest. A change is made in one request
// and read back in another, so that a value which only lived in the first request's memory does
// not pass. The helpers below turn answers, refusals and stored settings into short texts to
// compare.
class HDBCommandTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // The application's store with its root "DB", as set-up makes it.
        HSQLiteDatabase store;
        // The root object has to be in the store before the commit, and the store is closed here
        // so that the requests of the tests can open the file themselves.
        ASSERT_TRUE(store.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("DB", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // The answer of a call in a request that opens the application's store
    // for writing, as the pages that change it ask ("rw=DB").
    std::string Writing(Actor actor, const char* method, const Parameters& parameters = {},
                        const std::vector<HValue>& arguments = {})
    {
        // Clears the notes of earlier requests first; if this request ends before it writes one,
        // an old answer is not taken for the new one.
        std::filesystem::remove(scratch / "notes");
        const int code = As(actor, [&](TestRootSystem& system) {
            // The write mode is set before the command is called, since the methods that change
            // settings need the application's store open for writing.
            system.SetStoreMode("DB", HQVSystem::kWriteMode);
            // The host is a local of this request, so it is registered just around the call and
            // taken out again before it goes out of scope.
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(Call("DB", method, parameters, arguments));
            SetScriptHost(nullptr);
        });
        // A refusal ends the request with a code. It is returned in the form "code 10103", so one
        // string comparison covers answers and refusals alike.
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        // Cuts the one character that ends the note, so the result can be compared with the bare
        // answer.
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    // The catalogue's "System" property, read in a request of its own.
    std::string SystemSetting(const char* name)
    {
        // "(none)" means that the root or its "System" object does not exist, which keeps that
        // case apart from a setting that is stored but empty.
        return InRequest(kAdmin, [&] {
            HObject* root = FindDBRoot();
            HObject* system = root ? root->GetObject("System") : nullptr;
            return std::string(system ? system->GetProperty(name)->GetString() : "(none)");
        });
    }
    // "Name=Desc" of each extra link scheme, in list order.
    std::string Schemes()
    {
        // Reads the list from the general system's "Config" object. A missing object or list gives
        // "", the same as a list without entries.
        return InRequest(kAdmin, [&] {
            std::string out;
            HObject* config = GetGeneralSystem()->GetObject("Config");
            HObject* list = config ? config->GetObject("ExtraWhiteList") : nullptr;
            HCollection* schemes = InterfaceOf<HCollection>(list);
            for (HIterator* it = schemes ? schemes->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                out += std::string(entry->GetProperty("Name")->GetString()) + "=" +
                       entry->GetProperty("Desc")->GetString() + ";";
            }
            return out;
        });
    }
};

TEST_F(HDBCommandTest, EveryMethodNameInAnyCaseAndTooFewArguments)
{
    // A new key each time: every spelling makes one of the same form.
    for (const std::string& name : LetterCases("CreateSession")) {
        const std::string key = Answer(kGuest, "DB", name.c_str());
        // The length is tested first, so the two characters can be read without running past the
        // end. The form is a digit from 1 to 3, a dash and at least one more character.
        EXPECT_TRUE(key.size() > 2 && key[0] >= '1' && key[0] <= '3' && key[1] == '-') << name << " " << key;
    }
    // CreateSession is checked apart from this table because its answer differs from call to call,
    // so spellings cannot be compared by their results.
    ExpectEveryNameInAnyCase("DB", {
                                       {"GetSearchDraft", 1},
                                       {"SetSearchDraft", 0},
                                       {"GetLibrarySearchDraft", 0},
                                       {"GetSimpleSearchDraft", 7},
                                       {"GetFileSize", 2},
                                       {"GetFileSizeKB", 2},
                                       {"Download", 8},
                                       {"DownloadCommentFile", 0},
                                       {"DownloadCommentImageFile", 0},
                                       {"Export", 0},
                                       {"PrepareExport", 0},
                                       {"ExportFull", 0},
                                       {"ExportAttachment", 0},
                                       {"GetTotalAppSizeKB", 0},
                                       {"GetTotalRowSetSizeKB", 0},
                                       {"GetExportMaxDbBackupSizeMB", 0},
                                       {"GetExportMaxDbAttachSizeMB", 0},
                                       {"SetDusts", 0},
                                       {"DeleteLog", 0},
                                       {"SetLibrarySearch", 0},
                                       {"DeleteLibraryLog", 0},
                                       {"CheckDeleteLibraryLog", 0},
                                       {"WhiteListAdd", 0},
                                       {"WhiteListModify", 0},
                                       {"WhiteListDelete", 0},
                                       {"UpdateAccessLevel", 0},
                                       {"AddCreateAccess", 0},
                                       {"SetCreateAccess", 0},
                                       {"DeleteCreateAccess", 0},
                                       {"GetExportField", 0},
                                       {"SetExportField", 2},
                                       {"UpdateExportField", 0},
                                       {"ExportFieldCount", 0},
                                       {"GetDraft", 0},
                                       {"ClearDraft", 0},
                                       {"GetCSVFile", 0},
                                       {"GetUserByName", 0},
                                       {"IsUserID", 0},
                                       {"SearchOptionTag", 2},
                                       {"SearchOptionMailTag", 3},
                                   });
}

TEST_F(HDBCommandTest, SettingsLogsAndLinkSchemesAreTheAdministratorsByAPostedForm)
{
    // The rows carry filled-in arguments and parameters, such as a real calendar date for the log
    // methods, so that a refusal comes from who asks or how the form was sent.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        Parameters parameters;
    } cases[] = {
        {"SetDusts", {Int(9)}, {}},
        {"DeleteLog", {Int(2030), Int(1), Int(1)}, {}},
        {"SetLibrarySearch", {}, {{"InvalidLibrarySearch", Text("Valid")}, {"Detail", Int(1)}}},
        {"DeleteLibraryLog", {Int(2030), Int(1), Int(1)}, {}},
        {"WhiteListAdd", {}, {{"Name", Text("notes")}, {"Desc", Text("d")}}},
        {"WhiteListModify", {}, {{"ID", Int(1)}, {"Desc", Text("d")}}},
        {"WhiteListDelete", {}, {{"ID", Int(1)}}},
        {"AddCreateAccess", {}, {{"UID", Int(2)}}},
        {"SetCreateAccess", {Text("Guest")}, {{"CreateFolder", Int(1)}}},
        {"DeleteCreateAccess", {Text("All")}, {}},
    };
    for (const auto& c : cases) {
        // The expectations fail inside a shared helper, where the message alone would not tell
        // which method was being tried; the trace adds its name.
        SCOPED_TRACE(c.method);
        // The call is handed over as a function, so that the helper itself decides for whom and in
        // what kind of request it runs.
        ExpectOnlyTheAdministratorsForm([&] { Call("DB", c.method, c.parameters, c.arguments); });
    }
}

TEST_F(HDBCommandTest, RetentionAndLibrarySearchSettings)
{
    // The value is written in one request and read in the next, so 14 must have been committed to
    // the store.
    EXPECT_EQ(Writing(kAdmin, "SetDusts", {}, {Int(14)}), "(null)");
    EXPECT_EQ(SystemSetting("Dusts"), "14");
    // "Valid" in any letter case stores "Detail" when Detail is 1, and an empty text when it is 0
    // or absent. Another word, or no parameter, stores "All", whatever Detail says. The rows share
    // one store, so each write replaces the value of the row before.
    const struct {
        Parameters parameters;
        const char* stored;
    } cases[] = {
        {{{"InvalidLibrarySearch", Text("Valid")}, {"Detail", Int(1)}}, "Detail"},
        {{{"InvalidLibrarySearch", Text("VALID")}, {"Detail", Int(0)}}, ""},
        {{{"InvalidLibrarySearch", Text("valid")}}, ""},
        {{{"InvalidLibrarySearch", Text("Invalid")}, {"Detail", Int(1)}}, "All"},
        {{}, "All"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Writing(kAdmin, "SetLibrarySearch", c.parameters), "(null)");
        EXPECT_EQ(SystemSetting("InvalidLibrarySearch"), c.stored);
    }
}

TEST_F(HDBCommandTest, CreationRights)
{
    const std::string taro = std::to_string(userIDs["taro"]);
    // One request carries five parameters named "UID", and they are worked through together. The
    // user's number and "guest" in lower case gain rights. The unknown word, the 0 and the number
    // sent as text cause no error: the answer is still "(null)".
    EXPECT_EQ(Writing(kAdmin, "AddCreateAccess",
                      {{"UID", Int(static_cast<int32_t>(userIDs["taro"]))}, {"UID", Text("guest")},
                       {"UID", Text("bogus")}, {"UID", Int(0)}, {"UID", Text("5")}}),
              "(null)");
    // The setting read back: "All", "User", "Guest" and the entries.
    const auto rights = [&] {
        // A request of its own, so the rights are read from the store and not from the objects the
        // edit worked on.
        return InRequest(kAdmin, [&] {
            HDBCreateAccess* setting = FindSystemCreateAccess();
            if (!setting)
                return std::string("none");
            std::string out;
            // Named targets are read as properties of the HTarget base, a single user by id as a
            // value of the HRecord base. Naming the base in each call picks which of the two sides
            // is asked.
            for (const char* name : {"All", "User", "Guest"})
                out += std::string(name) + "=" + setting->HTarget::GetProperty(name)->GetString() + ";";
            out += "taro=" + std::string(setting->HRecord::GetValue(userIDs["taro"])->GetString());
            return out;
        });
    };
    // A first edit opens the application to everybody as before.
    EXPECT_EQ(rights(), "All=3;User=;Guest=3;taro=3");
    // The value is a sum: 1 for CreateFolder and 2 for CreateLib. The whole value is replaced, so
    // sending CreateLib alone takes the user from 3 to 2, and sending CreateFolder alone gives
    // "User" 1. A right missing from the form is a right taken away.
    EXPECT_EQ(Writing(kAdmin, "SetCreateAccess", {{"CreateLib", Int(1)}}, {Int(static_cast<int32_t>(userIDs["taro"]))}),
              "(null)");
    EXPECT_EQ(Writing(kAdmin, "SetCreateAccess", {{"CreateFolder", Int(1)}}, {Text("User")}), "(null)");
    EXPECT_EQ(rights(), "All=3;User=1;Guest=3;taro=2");
    // Deleting "All" empties that target and leaves the others as they were. The user's own entry,
    // asked for by an id in text form, also survives the next call, as the 2 read back afterwards
    // shows.
    EXPECT_EQ(Writing(kAdmin, "DeleteCreateAccess", {}, {Text("All")}), "(null)");
    EXPECT_EQ(Writing(kAdmin, "DeleteCreateAccess", {}, {Text(taro.c_str())}), "(null)") << "a text id is no target";
    EXPECT_EQ(rights(), "All=;User=1;Guest=3;taro=2");
}

TEST_F(HDBCommandTest, ExtraLinkSchemes)
{
    // The rows run in order on one store, and the order matters: "MY-APP" is a duplicate only
    // because the first row has just added "my-app". Names are trimmed before they are judged, so
    // blanks and line ends alone count as empty (10204). A leading digit, a blank inside and the
    // script schemes are refused in any letter case (10201), and schemes already known, such as
    // https, give 13708.
    const struct {
        const char* name;
        const char* answer;
    } adds[] = {
        {"  my-app\t", "id"},    {"MY-APP", "code 13708"}, {" Mailto ", "code 13708"}, {"https", "code 13708"},
        {"9app", "code 10201"}, {"a b", "code 10201"},    {" \r\n", "code 10204"},    {"", "code 10204"},
        {"x.y+z", "id"},        {"javascript", "code 10201"}, {" JavaScript ", "code 10201"},
        {"vbscript", "code 10201"}, {"DATA", "code 10201"},
    };
    for (const auto& c : adds) {
        const std::string answer =
            Answer(kAdmin, "DB", "WhiteListAdd", {{"Name", Text(c.name)}, {"Desc", Text("made")}});
        // An accepted name answers with the new entry's id. atoi turns a text such as "code 10201"
        // into 0, so a refusal fails this check as well.
        if (std::string(c.answer) == "id")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.name << " " << answer;
        else
            EXPECT_EQ(answer, c.answer) << c.name;
    }
    // Two of the thirteen names were kept, in the order they were added, the first without the
    // blank and tab around it.
    EXPECT_EQ(Schemes(), "my-app=made;x.y+z=made;");
    // The link check of rich text now lets the scheme through.
    EXPECT_EQ(InRequest(kUser, [] { return std::to_string(IsAllowedLinkURL("my-app:open", true)); }), "1");

    // The head of the list is "my-app", the first name accepted. Its id is sent back as text, as a
    // form field would carry it, while the unknown id further down is a number; both kinds are
    // understood.
    const std::string id = InRequest(kAdmin, [] {
        HObject* list = GetGeneralSystem()->GetObject("Config")->GetObject("ExtraWhiteList");
        return std::to_string(InterfaceOf<HCollection>(list)->GetHead()->GetID());
    });
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListModify", {{"ID", Text(id.c_str())}, {"Desc", Text("changed")}}),
              "(null)");
    EXPECT_EQ(Schemes(), "my-app=changed;x.y+z=made;");
    // An id that names no entry is an error, unlike an id of 0 or none at all, for which the call
    // simply does nothing.
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListModify", {{"ID", Int(999999)}, {"Desc", Text("x")}}), "code 501");
    // An id of 0 or none changes nothing and is no error.
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListModify", {{"ID", Int(0)}, {"Desc", Text("x")}}), "(null)");
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListDelete", {}), "(null)");
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListDelete", {{"ID", Int(999999)}}), "code 501");
    EXPECT_EQ(Answer(kAdmin, "DB", "WhiteListDelete", {{"ID", Text(id.c_str())}}), "(null)");
    // Deleting by id removed the first entry and left the other one, with its description, in
    // place.
    EXPECT_EQ(Schemes(), "x.y+z=made;");
}

// The search over several databases is made once a request, on its first
// call, and kept in the object list; later texts give the same object.
TEST_F(HDBCommandTest, TheLibrarySearchDraftIsMadeOnce)
{
    // Both calls have to share one request, because the draft is kept only in that request's
    // object list. The command object is called directly, since the text helper would answer
    // "(object)" and hide whether the two objects are the same.
    const std::string answer = InRequest(kUser, [] {
        HObject* command = GetQVSystem()->GetObject("Command")->GetObject("DB");
        const auto draft = [&](const char* text) {
            HArgs args;
            args.Add(HValue().SetString(text));
            return command->Call("GetLibrarySearchDraft", args)->GetObject();
        };
        // Counted after the command object has been fetched, so that fetching it cannot add to the
        // difference measured below.
        const std::size_t before = CountRequestObjects();
        HObject* first = draft("apple");
        const std::size_t made = CountRequestObjects() - before;
        HObject* second = draft("banana");
        return std::to_string(first != nullptr) + " " + std::to_string(first == second) + " " +
               std::to_string(made) + " " + std::to_string(CountRequestObjects() - before);
    });
    // In order: a draft was given, the second call gave the same one, the first call added one
    // object to the list, and after both calls it is still just one.
    EXPECT_EQ(answer, "1 1 1 1");
}

// The draft object of the request's key "SSID": the same one until it is
// cleared, a new one after; none without a key.
TEST_F(HDBCommandTest, TheRequestsDraftUntilItIsCleared)
{
    // Everything happens in one request, so the same draft can be asked for before a key exists,
    // under the key, and again after clearing.
    const std::string answer = InRequest(kUser, [] {
        HObject* command = GetQVSystem()->GetObject("Command")->GetObject("DB");
        HArgs none;
        EXPECT_EQ(command->Call("GetDraft", none)->GetObject(), nullptr);
        const std::string key = command->Call("CreateSession", none)->GetString();
        // From here on GetDraft finds a key in the request's parameters. Before this line the same
        // call gave null.
        GetRequestArgs().Add("SSID")->GetValue().SetString(key.c_str());
        HObject* draft = command->Call("GetDraft", none)->GetObject();
        if (!draft)
            return std::string("no draft");
        // Marks the draft, so that the next call can show that it returns the object with its
        // contents and not a new empty one.
        draft->SetProperty("Mark", HValue().SetString("kept"));
        HObject* again = command->Call("GetDraft", none)->GetObject();
        std::string seen = std::string(again ? again->GetProperty("Mark")->GetString() : "(none)");
        EXPECT_EQ(command->Call("ClearDraft", none)->GetTag(), HValue::kEmpty);
        HObject* fresh = command->Call("GetDraft", none)->GetObject();
        // GetText may give a null pointer for a property that was never set, and a null pointer
        // must not be appended to a string; hence the test before it is used.
        const char* mark = fresh ? fresh->GetProperty("Mark")->GetText() : "(none)";
        return seen + " " + (mark ? mark : "");
    });
    // The blank at the end is expected: it is followed by the mark of the draft made after
    // clearing, which is empty.
    EXPECT_EQ(answer, "kept ");
}

TEST_F(HDBCommandTest, LogCleanUpDates)
{
    // Today and yesterday as the request sees them.
    const std::string answers = InRequest(kUser, [] {
        // Takes the day from the request and not from the machine's clock, so the test and the
        // command agree on which day is today.
        HDate today = GetRequestToday();
        HDate yesterday = today;
        yesterday.PrevDay();
        const auto check = [](const HDate& date) {
            return Call("DB", "CheckDeleteLibraryLog", {}, {Int(date.year), Int(date.month), Int(date.day)});
        };
        return check(today) + "," + check(yesterday);
    });
    // Today answers 0 and yesterday 1: a day has to be over before its log may be cleared.
    EXPECT_EQ(answers, "0,1");
    // A 30th of February, a month 13, a month 0 and no date at all. Only the first list names its
    // type; the loop takes the element type from it, and the other braces are converted to it.
    for (const std::vector<HValue>& date : {std::vector<HValue>{Int(2024), Int(2), Int(30)},
                                            {Int(2024), Int(13), Int(1)}, {Int(2024), Int(0), Int(1)}, {}}) {
        EXPECT_EQ(Answer(kUser, "DB", "CheckDeleteLibraryLog", {}, date), "code 10401");
        // The deleting methods are called as the administrator, so that the code for a bad date is
        // not hidden by a refusal for lack of rights.
        EXPECT_EQ(Answer(kAdmin, "DB", "DeleteLog", {}, date), "code 10401");
        EXPECT_EQ(Answer(kAdmin, "DB", "DeleteLibraryLog", {}, date), "code 10401");
    }
    // 2024 is a leap year, so the 29th of February is a real day and passes, while the 30th was
    // refused above.
    EXPECT_EQ(Answer(kAdmin, "DB", "DeleteLog", {}, {Int(2024), Int(2), Int(29)}), "(null)");
    EXPECT_EQ(Answer(kAdmin, "DB", "DeleteLibraryLog", {}, {Int(2024), Int(2), Int(29)}), "(null)");
}

TEST_F(HDBCommandTest, FileSizesInBytesAndKilobytes)
{
    // The first three arguments of the size methods name these nested folders, the fourth the file
    // in them. The folder "dir" is made for the case where the last part is no file.
    const std::filesystem::path folder = std::filesystem::path(scratch.Path()) / "tx5/file/a/b/c";
    std::filesystem::create_directories(folder / "dir");
    // The sizes sit around the edge of a kilobyte: empty, one byte, exactly 1024 and one byte
    // more.
    for (const auto& [name, size] : {std::pair{"one", 1}, {"kilo", 1024}, {"more", 1025}, {"none", 0}})
        std::ofstream(folder / name, std::ios::binary) << std::string(static_cast<size_t>(size), 'x');
    // Kilobytes are rounded up: 1 and 1024 bytes give 1, 1025 bytes give 2, and an empty file
    // stays 0. A missing file and a folder give -1 in both units. An empty last part or ".." makes
    // no path, which is null in bytes but 0 in kilobytes.
    const struct {
        const char* name;
        const char* bytes;
        const char* kilobytes;
    } cases[] = {
        {"one", "1", "1"},    {"kilo", "1024", "1"}, {"more", "1025", "2"}, {"none", "0", "0"},
        {"gone", "-1", "-1"}, {"dir", "-1", "-1"},   {"", "(null)", "0"},   {"..", "(null)", "0"},
    };
    for (const auto& c : cases) {
        const std::vector<HValue> parts{Text("a"), Text("b"), Text("c"), Text(c.name)};
        EXPECT_EQ(Answer(kAdmin, "DB", "GetFileSize", {}, parts), c.bytes) << c.name;
        EXPECT_EQ(Answer(kAdmin, "DB", "GetFileSizeKB", {}, parts), c.kilobytes) << c.name;
    }
    // All four parts make the path: three name no file.
    EXPECT_EQ(Answer(kAdmin, "DB", "GetFileSize", {}, {Text("a"), Text("b"), Text("c")}), "(null)");
    // Files that belong to no database the user may read are measured for
    // the administrator only.
    const std::vector<HValue> one{Text("a"), Text("b"), Text("c"), Text("one")};
    // The file exists and was measured for the administrator above, so these codes come from the
    // caller's rights: 10103 for a signed-in user and 10102 for a guest.
    EXPECT_EQ(Answer(kUser, "DB", "GetFileSize", {}, one), "code 10103");
    EXPECT_EQ(Answer(kGuest, "DB", "GetFileSizeKB", {}, one), "code 10102");
    // This path has the shape of a database's file, but the test made no such database. The user
    // gets the refusal and not the -1 of a missing file, so the answer does not tell whether the
    // file is there.
    const std::vector<HValue> ofDatabase{Text("DB"), Text("77"), Text("5"), Text("1-2")};
    EXPECT_EQ(Answer(kUser, "DB", "GetFileSize", {}, ofDatabase), "code 10103");
}

TEST_F(HDBCommandTest, ExportLimitsDefaultWithoutSettings)
{
    // Nothing was configured beforehand, and an ordinary user may ask: the limits fall back to
    // 1000 MB for a backup and 500 MB for attachments.
    EXPECT_EQ(Answer(kUser, "DB", "GetExportMaxDbBackupSizeMB"), "1000");
    EXPECT_EQ(Answer(kUser, "DB", "GetExportMaxDbAttachSizeMB"), "500");
}

TEST_F(HDBCommandTest, SearchDraftsUnderTheActorsKeys)
{
    // The form's two groups saved under a new key and loaded back.
    const std::string summary = InRequest(kUser, [] {
        // The first group uses plain field names and the second a "2": CC and CC2 give the number
        // of conditions, and the rows count from 0, as in Text0 and Text2_0. With a count of 1,
        // row 0 is the only one sent.
        const std::string key = Call("DB", "CreateSession");
        Call("DB", "SetSearchDraft",
             {{"CC", HValue().SetInt(1)},
              {"Text0", HValue().SetString("first")},
              {"Expr0", HValue().SetString("EQ")},
              {"CC2", HValue().SetInt(1)},
              {"OR2", HValue().SetInt(1)},
              {"Text2_0", HValue().SetString("abc")},
              {"Expr2_0", HValue().SetString("CO")}},
             {HValue().SetString(key.c_str())});
        if (Call("DB", "GetSearchDraft", {}, {HValue().SetString(key.c_str())}) != "(object)")
            return std::string("no draft");
        HArgs args;
        args.Add(HValue().SetString(key.c_str()));
        // Asked a second time through the command object itself, because the helper's answer
        // "(object)" cannot be looked into.
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("DB")->Call("GetSearchDraft", args);
        auto* draft = dynamic_cast<HDBSearchDraft*>(answer->GetObject());
        HDBSearchDraftConditions* group = draft ? dynamic_cast<HDBSearchDraftConditions*>(draft->GetObject("Conditions2")) : nullptr;
        // Accepts just one condition, so a row lost or doubled on the way through saving fails
        // here, with the written draft as the message.
        if (!group || group->GetCount() != 1)
            return std::string("no group: ") + (draft ? draft->Write() : "no draft");
        // The group is its own iterator: this call is made to set it to the start, and its result
        // is not needed, as the next line reads from the group.
        group->GetIterator();
        HObject* item = group->GetNext();
        // The key goes first because it is new on each run; the test cuts it off at the first bar
        // and compares the rest with a fixed text.
        return key + "|" + draft->GetProperty("OR2")->GetString() + "|" + item->GetProperty("Text")->GetString() +
               "|" + item->GetProperty("Expr")->GetString();
    });
    const size_t bar = summary.find('|');
    // The early exits above return texts without a bar, so they stop the test here and are shown
    // as the reason.
    ASSERT_NE(bar, std::string::npos) << summary;
    EXPECT_EQ(summary.substr(bar), "|1|abc|CO");
    const std::string key = summary.substr(0, bar);

    // Another user's key: nothing is saved for him and nothing is read.
    EXPECT_EQ(Answer(kAdmin, "DB", "SetSearchDraft", {{"CC", Int(1)}, {"Text0", Text("x")}}, {Text(key.c_str())}),
              "code 101");
    // Reading with another user's key does give a draft, but one without a used group, hence "0".
    // "none" would mean that no draft came back at all.
    const std::string read = InRequest(kAdmin, [&] {
        HArgs args;
        args.Add(HValue().SetString(key.c_str()));
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("DB")->Call("GetSearchDraft", args);
        auto* draft = dynamic_cast<HDBSearchDraft*>(answer->GetObject());
        return draft ? std::to_string(draft->GetLastUsedGroup()) : std::string("none");
    });
    EXPECT_EQ(read, "0");
    // An empty argument takes the key from "SSID"; an invalid key is no draft.
    EXPECT_EQ(Answer(kUser, "DB", "SetSearchDraft", {{"SSID", Text(key.c_str())}, {"CC", Int(1)}, {"Text0", Text("y")}},
                     {Text("")}),
              "(null)");
    // A key shaped like a path does not pass as a draft key, and an empty one without "SSID" in
    // the request leaves nothing to look up.
    EXPECT_EQ(Answer(kUser, "DB", "GetSearchDraft", {}, {Text("../1")}), "(null)");
    EXPECT_EQ(Answer(kUser, "DB", "GetSearchDraft", {}, {Text("")}), "(null)");
}

TEST_F(HDBCommandTest, TheUploadedCSVFileInItsCharacterSet)
{
    // Shift_JIS bytes as Python's codec writes them.
    const std::filesystem::path bytes = std::filesystem::path(scratch.Path()) / "upload.csv";
    // Python writes the bytes, so the expected text does not rest on the program's own conversion.
    // The doubled backslashes leave \r\n for Python to turn into line ends.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"open('" + bytes.string() +
                           "', 'wb').write('名前,値\\r\\n太郎,1\\r\\n'.encode('shift_jis'))\"")
                              .c_str()),
              0);
    const std::string rows = InRequest(kUser, [&] {
        const std::string key = Call("DB", "CreateSession");
        HBasicString<> path;
        // The key's folder has to exist before the copy, since copy_file does not create the
        // folders of its target.
        HDBDraftKey(key.c_str()).CreateFolder();
        if (!HDBDraftKey(key.c_str()).GetFilePath(path))
            return std::string("no path");
        std::filesystem::copy_file(bytes, path.GetText());
        GetRequestArgs().Add("SSID")->GetValue().SetString(key.c_str());
        // %5F is an escaped underscore. The value is set directly and no form is decoded here, so
        // the method has to undo the escape itself before it can recognise the character set.
        GetRequestArgs().Add("fencoding")->GetValue().SetString("Shift%5FJIS");
        HArgs none;
        HObject* object = GetQVSystem()->GetObject("Command")->GetObject("DB")->Call("GetCSVFile", none)->GetObject();
        auto* list = InterfaceOf<HCollection>(object);
        std::string out;
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            // Each entry of the list is a row that offers its fields as a vector. An entry without
            // that interface would add an empty row to the text and so fail the comparison.
            HVector* row = InterfaceOf<HVector>(it->GetNext());
            std::string line;
            for (HVectorIterator* field = row ? row->GetIterator() : nullptr; field && field->HasNext();)
                line += std::string(line.empty() ? "" : ",") + field->GetNext()->GetString();
            out += line + ";";
        }
        return out;
    });
    // Fields are joined by commas and rows ended by semicolons. The header line is a row like the
    // others, and the last line end adds no empty row.
    EXPECT_EQ(rows, "名前,値;太郎,1;");
    // Another user's key or an unsafe one names no file.
    EXPECT_EQ(Answer(kUser, "DB", "GetCSVFile", {{"SSID", Text("../x")}}), "(null)");
    EXPECT_EQ(Answer(kUser, "DB", "GetCSVFile", {{"SSID", Text("")}}), "(null)");
}

// A CSV file's key is its uploader's own: another user (the system's
// administrator too) or a guest who learns it gets no rows, whatever the
// page does; the uploader gets them.
TEST_F(HDBCommandTest, AnotherUsersCSVFileKeyOpensNothing)
{
    // The file is stored in the uploader's own request, and the key is all that leaves it, as if
    // someone else had learnt it.
    const std::string key = InRequest(kUser, [&] {
        const std::string made = Call("DB", "CreateSession");
        HBasicString<> path;
        if (!HDBDraftKey(made.c_str()).CreateFolder() || !HDBDraftKey(made.c_str()).GetFilePath(path))
            return std::string("no path");
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a later request reads it.
        std::ofstream(path.GetText(), std::ios::binary) << "name,value\r\nsecret,1\r\n";
        return made;
    });
    // "no path" contains a blank, so a failed preparation stops here. Otherwise the null answers
    // below would pass for the wrong reason.
    ASSERT_EQ(key.find_first_of(" \n"), std::string::npos) << key;
    for (const Actor actor : {kAdmin, kGuest})
        EXPECT_EQ(Answer(actor, "DB", "GetCSVFile", {{"SSID", Text(key.c_str())}}), "(null)") << actor;
    // Asked last, the uploader still gets the rows: the file was there all along, and the nulls
    // before came from who was asking.
    EXPECT_EQ(Answer(kUser, "DB", "GetCSVFile", {{"SSID", Text(key.c_str())}}), "(object)");
}

TEST_F(HDBCommandTest, UserLookUps)
{
    const std::string taro = std::to_string(userIDs["taro"]);
    // An id counts as a number or as text made of digits alone. A letter after the digits, an
    // empty text, 0, an id without an account and a real number are all answered with null, not
    // with an error.
    const struct {
        HValue argument;
        const char* answer;
    } ids[] = {
        {Int(static_cast<int32_t>(userIDs["taro"])), "1"},
        {Text(taro.c_str()), "1"},
        {Text((taro + "a").c_str()), "(null)"},
        {Text(""), "(null)"},
        {Int(999999), "(null)"},
        {Int(0), "(null)"},
        {HValue().SetReal(1.0), "(null)"},
    };
    for (const auto& c : ids)
        EXPECT_EQ(Answer(kUser, "DB", "IsUserID", {}, {c.argument}), c.answer) << c.argument.GetString();
    EXPECT_EQ(Answer(kUser, "DB", "IsUserID", {}, {Text("12a")}), "(null)");
    // The id is a valid one, so this code is about the guest, who may not look up users at all.
    EXPECT_EQ(Answer(kGuest, "DB", "IsUserID", {}, {Text(taro.c_str())}), "code 10102");

    // Accounts have no display name until one is given.
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem& system) {
                  // The accounts are changed through the store directly, so it has to be reopened
                  // for writing before the property is set.
                  system.ReopenMainStoreForWriting();
                  HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
                  users->GetByID(userIDs["hanako"])->SetProperty("Name", "Hanako Sato");
              }),
              0);
    // The name is given in small letters and still finds "Hanako Sato". A user not found becomes
    // 0, which cannot equal the id of an account.
    const std::string found = InRequest(kUser, [] {
        HArgs args;
        args.Add(HValue().SetString("hanako sato"));
        HObject* user = GetQVSystem()->GetObject("Command")->GetObject("DB")->Call("GetUserByName", args)->GetObject();
        return std::to_string(user ? user->GetID() : 0);
    });
    EXPECT_EQ(found, std::to_string(userIDs["hanako"]));
    EXPECT_EQ(Answer(kUser, "DB", "GetUserByName", {}, {Text("nobody")}), "(null)");
    EXPECT_EQ(Answer(kUser, "DB", "GetUserByName", {}, {Text("")}), "(null)");
    EXPECT_EQ(Answer(kGuest, "DB", "GetUserByName", {}, {Text("Hanako Sato")}), "code 10102");
}

// A value list "UIDs" as a page hands one over.
class ChosenUsers : public HObject, public HVector {
public:
    explicit ChosenUsers(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {}
    // The cast is needed because the class has two bases: the HVector part may lie at another
    // address than the object itself, and a void pointer keeps no type to correct that later.
    void* GetInterface(int kind) override { return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr; }
    // The object answers for its own child "UIDs", so one instance serves as both the holder and
    // the list in it.
    HObject* GetObject(const char* name) override { return std::string(name) == "UIDs" ? this : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_ids.size()); }
    const HValue* GetAt(int32_t at) override
    {
        // An index outside 0 to count - 1 gives the shared null value, so the vector is never read
        // out of bounds.
        if (at < 0 || at >= GetCount())
            return &HValue::GetNullValue();
        // The returned pointer refers to one member that the next call overwrites, so a value has
        // to be used or copied before asking for another.
        return &(m_value = HValue().SetInt(static_cast<int32_t>(m_ids[static_cast<size_t>(at)])));
    }
    // There is no iterator to offer: this list can be read only by GetCount and GetAt.
    HVectorIterator* GetIterator() override { return nullptr; }

private:
    std::vector<uint32_t> m_ids;
    HValue m_value;
};

// The option tags as Python's HTML parser reads them: "value|selected|label"
// per option.
std::string ReadOptions(const std::string& html, const std::filesystem::path& scratch)
{
    // The page goes through a file so that a real HTML parser judges the tags. Escaped characters
    // come back decoded, and differences in quoting or spacing between tags do not matter.
    const std::filesystem::path page = scratch / "options.html";
    std::ofstream(page, std::ios::binary) << html;
    // Text is collected only between an option's start and end tag. Each option prints one line at
    // its end, with 1 or 0 for the selected attribute, as in "5|1|Name".
    const std::string script = "import html.parser, sys\n"
                               "class P(html.parser.HTMLParser):\n"
                               "    def handle_starttag(self, tag, attrs):\n"
                               "        if tag == 'option':\n"
                               "            a = dict(attrs); self.cur = [a.get('value'), 'selected' in a, '']\n"
                               "    def handle_data(self, data):\n"
                               "        if getattr(self, 'cur', None) is not None: self.cur[2] += data\n"
                               "    def handle_endtag(self, tag):\n"
                               "        if tag == 'option':\n"
                               "            print('%s|%d|%s' % tuple(self.cur)); self.cur = None\n"
                               "P().feed(open(sys.argv[1], encoding='utf-8').read())\n";
    const std::filesystem::path program = scratch / "options.py";
    std::ofstream(program) << script;
    std::string out;
    FILE* python = popen(("/usr/bin/python3 " + program.string() + " " + page.string()).c_str(), "r");
    char line[256];
    // Reads in pieces of up to 255 characters; a longer line arrives in several pieces and is
    // joined again here. If the program could not be started, the result is empty.
    while (python && std::fgets(line, sizeof line, python))
        out += line;
    if (python)
        pclose(python);
    return out;
}

TEST_F(HDBCommandTest, UserOptionTags)
{
    // Each person can be found in a different way: "Admin" has no small "a" and matches that
    // letter only through its reading, and only one account has a mail address.
    const struct {
        const char* account;
        const char* name;
        const char* mail;
        const char* yomi;
    } people[] = {
        {"admin", "Admin", "", "kanri"},
        {"taro", "Taro Yamada", "taro@example.com", "yamada"},
        {"hanako", "Hanako Sato", "", "sato"},
    };
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem& system) {
                  system.ReopenMainStoreForWriting();
                  HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
                  for (const auto& p : people) {
                      HObject* user = users->GetByID(userIDs[p.account]);
                      user->SetProperty("Name", p.name);
                      user->SetProperty("Mail", p.mail);
                      user->SetProperty("Yomi", p.yomi);
                  }
              }),
              0);
    const std::string taro = std::to_string(userIDs["taro"]), hanako = std::to_string(userIDs["hanako"]);
    // Runs one tag method as a user and gives back the options it wrote. The vectors are taken by
    // value, so adding an argument inside does not touch the caller's lists.
    const auto options = [&](const char* method, std::vector<HValue> arguments, std::vector<uint32_t> chosen = {}) {
        const std::string html = InRequest(kUser, [&] {
            // The methods write their tags to the page and do not return them, so the output is
            // captured for as long as this object lives.
            CapturedOutput output;
            // The argument added below holds only the address of this local, so the list has to
            // stay alive until the call is over.
            ChosenUsers holder(chosen);
            if (std::string(method) == "SearchOptionMailTag")
                arguments.push_back(HValue().SetObject(&holder));
            Call("DB", method, {}, arguments);
            return output.Text();
        });
        return ReadOptions(html, std::filesystem::path(scratch.Path()));
    };
    const std::string admin = std::to_string(userIDs["admin"]);
    // "a" is in the reading "kanri", "Taro Yamada" and "Hanako Sato".
    EXPECT_EQ(options("SearchOptionTag", {Text("a"), Int(0), Int(0)}),
              admin + "|0|Admin\n" + taro + "|0|Taro Yamada\n" + hanako + "|0|Hanako Sato\n");
    // The second argument sets the selected mark, the third the form of the label. With 1 the mail
    // address would follow the name, but this account has none, so the name stands alone.
    EXPECT_EQ(options("SearchOptionTag", {Text("sato"), Int(1), Int(1)}), hanako + "|1|Hanako Sato\n");
    // "example" occurs only in the mail address, so the search covers that too, and the label
    // shows it in brackets.
    EXPECT_EQ(options("SearchOptionTag", {Text("example"), Int(0), Int(1)}), taro + "|0|Taro Yamada(taro@example.com)\n");
    EXPECT_EQ(options("SearchOptionTag", {Text("Ta"), Int(0), Int(2)}), taro + "|0|Taro Yamada(taro@example.com)\n");
    EXPECT_EQ(options("SearchOptionTag", {Text("TARO"), Int(0), Int(0)}), "") << "case-sensitive";
    // An empty search text matches everyone, yet only the account with a mail address is offered
    // here.
    EXPECT_EQ(options("SearchOptionMailTag", {Text(""), Int(0)}), taro + "|0|Taro Yamada(taro@example.com)\n");
    // The same search with that user already in the list "UIDs" gives no option: people chosen
    // before are not offered again.
    EXPECT_EQ(options("SearchOptionMailTag", {Text(""), Int(0)}, {userIDs["taro"]}), "");
    EXPECT_EQ(Answer(kGuest, "DB", "SearchOptionTag", {}, {Text("a"), Int(0)}), "code 10102");
}

} // namespace
