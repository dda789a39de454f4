// The command object "MyFolder" as a page calls it, one request per step in
// a scratch installation: every method name in any letter case, folders,
// memos, elements, filters, the Trash and the memo limits, sizes past
// 2 GB and 2^31 bytes (kept as counters, not as real files), and who may
// do what: a guest, a second user naming the first user's ids, the owner,
// and the administrator for the limits. Stored state is read back from the
// store files after each request.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/program/HMyFolderShellServices.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "QVObject/myfolder/MyFolders.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "TXTools/values/Clock.h"
// The macro stands ahead of the include below because a header only sees what was defined before
// it. QV_SOURCE_ROOT has to be a string literal, since the two parts are joined by literal
// concatenation.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"

namespace {

// Typed as 64 bits so that products such as 2048 * kMiB, which is 2^31, are computed without
// overflow. The largest one used here, 2147483647 * kMiB, is about 2.25e15 and still below 2^53,
// so it also survives the trip through a double in SetMemoTotal.
constexpr int64_t kMiB = 1048576;

// Each step of a test goes through Ask, which runs a callback as one request in a forked process,
// so the answer comes back only as text or as an error code, and a variable the callback changes
// is unchanged in the test. Answer is the short form for a single command call, and Say makes that
// call from inside a request. The Stored helpers read the store files afterwards, and what one
// request saved is the starting point of the next, so the order of steps in a test matters.
class MyFolderCommand : public CommandFixture {
protected:
    // The values index kAccounts in Ask, so both lists must keep the same order. The last two are
    // the accounts taro and admin again, with the posted form left out.
    enum Who { kNobody, kTaro, kHanako, kAdministrator, kTaroWithoutForm, kAdministratorWithoutForm };

    void SetUp() override
    {
        CommandFixture::SetUp();
        // The program's services: the session's administrator mode and the
        // stores of a long removal; the forked requests inherit them.
        HMyFolderShellServices::Install();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the services go first, then what the base fixture
        // set up.
        SetMyFolderServices(nullptr);
        CommandFixture::TearDown();
    }

    // One posted request as who; what read answers, or "code <n>".
    std::string Ask(Who who, const std::function<std::string()>& read)
    {
        // The answer travels through this file. Without the removal, a request that ends before
        // its Note could be read as giving the answer of the request before it.
        std::filesystem::remove(scratch / "notes");
        // Indexed by Who. The empty name for kNobody is not looked up, because the login below is
        // skipped for him.
        static const char* const kAccounts[] = {"", "taro", "hanako", "admin", "taro", "admin"};
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            // A request is a process of its own: its removal deadlines
            // start with its first removal.
            SetNow(0);
            GetElementRemovalDeadline().Reset();
            GetFolderEmptyingDeadline().Reset();
            system.ReopenMainStoreForWriting();
            if (who != kNobody)
                system.LogIn(userIDs[kAccounts[who]]);
            // The administrator's mode is set apart from the login: logging in as admin alone does
            // not switch it on here.
            system.admin = who == kAdministrator || who == kAdministratorWithoutForm;
            // A guest counts as having posted the form, so when he is refused it is for not being
            // logged in and not for a missing form.
            system.formPost = who != kTaroWithoutForm && who != kAdministratorWithoutForm;
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            // The host is local to this callback and is registered by address, so the pointer is
            // taken back after the read and before the object goes out of scope.
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        // An error code wins over anything noted, so a check that expects a value shows "code 501"
        // or the like when the request was refused.
        if (code != 0)
            return "code " + std::to_string(code);
        // The last character of the notes is a terminator and is cut off. The test for empty notes
        // keeps size() - 1 from wrapping around.
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    // Command.MyFolder.<method>(arguments) with the request parameters:
    // "(null)", "#<id>" for an object, else the answer's text.
    static std::string Say(const char* method, const Parameters& parameters = {},
                           const std::vector<HValue>& arguments = {})
    {
        // Parameters are added one by one in list order, and a name may occur twice: two "EID"
        // entries give the method two elements. A map in place of the list would lose that.
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue() = value;
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        // The method name is handed on exactly as the test wrote it, so the letter case reaches
        // the lookup unchanged.
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("MyFolder")->Call(method, args);
        // An empty value is told apart from an empty text here: the first answers "(null)", the
        // second "". Numbers fall through to the last line and are compared as text, such as "1".
        if (answer->GetTag() == HValue::kEmpty)
            return "(null)";
        if (HObject* object = answer->GetObject())
            return "#" + std::to_string(object->GetID());
        return answer->GetString();
    }
    // The arguments are captured by reference, which is enough because Ask has finished with the
    // callback before it returns.
    std::string Answer(Who who, const char* method, const Parameters& parameters = {},
                       const std::vector<HValue>& arguments = {})
    {
        return Ask(who, [&] { return Say(method, parameters, arguments); });
    }

    // taro's memo with that many bytes of files, counted already (a counter
    // that is not stale), in a folder of its own; its id.
    std::string MemoOfBytes(int64_t bytes)
    {
        // The size is written straight into the counter, so a memo of 5000000000 bytes needs no
        // file. A double holds whole numbers exactly up to 2^53, far above the sizes used here.
        return Ask(kTaro, [bytes] {
            const uint32_t folder = AddMyFolder("sized", "", 0);
            const uint32_t id = ::AddMemo("big", "", folder, "");
            HTarget* memo = GetMyFolderElement(id);
            memo->SetProperty("TotalSize", static_cast<double>(bytes));
            // The stamp lies 86400 seconds, one day, ahead of now. The next requests therefore
            // take the stored size as current and do not count it again from the memo's files, of
            // which there are none.
            memo->SetProperty("UTime", MyFolderStamp(GetMyFolderNow() + 86400));
            return std::to_string(id);
        });
    }
    // taro's memos together hold that many bytes (the counted total).
    void SetMemoTotal(int64_t bytes)
    {
        // A fatal assertion needs a function that returns void, hence no result here. It leaves
        // only this helper: the calling test carries on, and its next check runs against the old
        // total.
        ASSERT_EQ(Ask(kTaro,
                      [bytes] {
                          HTarget* root = GetMyFolderObject();
                          // Set on the root of taro's folders, not on a memo, with the same stamp
                          // a day ahead as in MemoOfBytes, so that the total is not counted anew
                          // from his real memos.
                          root->SetProperty("MemoTotalSize", static_cast<double>(bytes));
                          root->SetProperty("UTime", MyFolderStamp(GetMyFolderNow() + 86400));
                          return "set";
                      }),
                  "set");
    }

    // The user's personal folders as stored: "name" per folder in list
    // order, special folders (no name) left out.
    std::vector<std::string> StoredFolderNames(const char* account)
    {
        // The reader must return a string, so the names are gathered through the captured vector
        // and the string stays empty.
        std::vector<std::string> names;
        ReadStore("personal/" + std::to_string(userIDs[account]) + ".odbx", [&](HSQLiteDatabase& store) {
            HObject* cabinet = store.GetObject("Personal")->GetObject("Cabinet");
            // A user without a cabinet yet gives a null list and so an empty result, the same as a
            // user whose folders are all special ones.
            HCollection* folders = cabinet ? InterfaceOf<HCollection>(cabinet->GetObject("Folders")) : nullptr;
            for (HIterator* it = folders ? folders->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* folder = it->GetNext();
                const std::string name = folder ? folder->GetProperty("Name")->GetString() : "";
                if (!name.empty())
                    names.push_back(name);
            }
            return std::string();
        });
        return names;
    }
    // A property of the user object, as stored in the main store.
    std::string StoredUserValue(const char* account, const char* name)
    {
        // Three outcomes can be told apart: the stored text, "" for a user without that property,
        // and "(no user)" when the id is not in the store.
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
            HObject* user = users ? users->GetByID(userIDs[account]) : nullptr;
            return std::string(user ? user->GetProperty(name)->GetString() : "(no user)");
        });
    }
    // This is the limit for the whole system that SetMemoLimit stores, not the limit of one user,
    // which StoredUserValue reads from the user object. "(none)" means that no MyFolder settings
    // object exists.
    std::string StoredUserLimit()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* config = store.GetObject("Config");
            HObject* settings = config ? config->GetObject("MyFolder") : nullptr;
            return std::string(settings ? settings->GetProperty("UserLimit")->GetString() : "(none)");
        });
    }
};

using Parameters = std::vector<std::pair<std::string, HValue>>;

// Lets a test write the pairs in place, with their order and repeated names kept. Filter tests
// rely on the order when they change the first entry later.
Parameters Params(std::initializer_list<std::pair<std::string, HValue>> list)
{
    return Parameters(list);
}

// A number the page was answered; 0 for anything else, so that a failed
// step shows its answer in the check that follows.
int32_t Number(const std::string& text)
{
    // "code 501", "(null)" and also "#12" give 0, because atoi stops at the first character that
    // is no digit. The "#" answers of GetFolder can therefore be compared as text but not turned
    // into an id.
    return std::atoi(text.c_str());
}

// A failed step becomes id 0, and GetFolder takes 0 for the Inbox. That is why the tests check
// that a new id is above 0 before they build on it.
HValue Id(const std::string& text)
{
    return IntegerValue(Number(text));
}

// Two halves: a guest calls the methods in odd letter case and must be refused, then the
// administrator makes calls that are unknown or too short and must get a quiet answer. Using the
// administrator in the second half rules out that a missing right is what kept the stores
// unchanged.
TEST_F(MyFolderCommand, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("MyFolder");
    // A guest reaches each handler, which refuses him with 10102: an
    // unknown name would answer null without it.
    const Parameters none;
    // The parameters and argument lists below are just filled enough to get past the check for too
    // few arguments. With fewer, a method would answer quietly and the guest would not see 10102.
    // The ids need not exist, as he is refused before they matter.
    const Parameters folder = Params({{"FID", IntegerValue(5)}, {"PID", IntegerValue(5)}});
    const Parameters users = Params({{"CID", IntegerValue(2)}});
    const Parameters memo = Params({{"PID", IntegerValue(5)}, {"EID", IntegerValue(5)}, {"Subject", TextValue("s")}});
    const std::vector<HValue> one = {IntegerValue(5)};
    const std::vector<HValue> two = {IntegerValue(5), IntegerValue(1)};
    const std::vector<HValue> four = {IntegerValue(5), IntegerValue(1), IntegerValue(0), TextValue("R")};
    // The members are references, and some rows bind them to a temporary {}. Brace initialization
    // of an aggregate keeps such temporaries alive as long as the array; passing the rows through
    // a constructor would not.
    const struct {
        const char* method;
        const Parameters& parameters;
        const std::vector<HValue>& arguments;
    } cases[] = {
        {"add", none, {}},
        {"MODIFY", folder, {}},
        {"Delete", folder, two},
        {"subscribe", none, {}},
        {"SubscribeFOLDER", folder, {}},
        {"unsubscribefolder", folder, {}},
        {"IsSubscribedFolder", none, one},
        {"getfolder", none, one},
        {"DELETEALLELEMENTS", none, four},
        {"MoveElements", folder, {}},
        {"deleteelements", none, one},
        {"RemoveElement", none, one},
        {"isSubscribedElement", none, one},
        {"AddMemo", memo, {}},
        {"modifymemo", memo, {}},
        {"GetMemoSizeKb", none, one},
        {"getmemototalsizemb", none, {}},
        {"AddFilter", folder, {}},
        {"MODIFYFILTER", folder, {}},
        {"DeleteFilter", none, {}},
        {"testfilter", none, one},
        {"GetSearch", none, {}},
        {"getmemouserlimit", none, {}},
        {"SetMemoLimit", none, one},
        {"setmemouserlimit", none, two},
        {"AddMemoUserLimit", users, {}},
        {"CHECKMEMOLIMIT", none, two},
        {"importcsv", none, {}},
        {"SetTrash", none, {}},
        {"canusetrash", none, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kNobody, c.method, c.parameters, c.arguments), "code 10102") << c.method;

    // Unknown names and calls with too few arguments answer without
    // touching anything, even for the administrator with his form.
    ASSERT_GT(Number(Answer(kTaro, "Add", Params({{"Name", TextValue("kept")}}))), 0);
    // Taken after taro's folder was made, so that there is stored user data which a stray call
    // could damage.
    const std::map<std::string, std::string> before = StoreRows();
    // With too few arguments the answer depends on the method: those that answer a number or a
    // folder mostly say "0", the others "(null)". DeleteAllElements needs four arguments, so three
    // still count as too few.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } quiet[] = {
        {"Nowhere", {}, "(null)"},
        {"Add Folder", {}, "(null)"},
        {"", {}, "(null)"},
        {"Delete", {IntegerValue(1)}, "(null)"},
        {"DeleteElements", {}, "(null)"},
        {"DeleteAllElements", {TextValue("Inbox"), IntegerValue(1), IntegerValue(1)}, "0"},
        {"IsSubscribedFolder", {}, "0"},
        {"GetFolder", {}, "0"},
        {"RemoveElement", {}, "0"},
        {"IsSubscribedElement", {}, "0"},
        {"GetMemoSizeKB", {}, "0"},
        {"TestFilter", {}, "(null)"},
        {"SetMemoLimit", {}, "(null)"},
        {"SetMemoUserLimit", {IntegerValue(2)}, "(null)"},
        {"AddMemoUserLimit", {}, "(null)"},
    };
    for (const auto& c : quiet)
        EXPECT_EQ(Answer(kAdministrator, c.method, {}, c.arguments), c.answer) << c.method;
    // One comparison after the loop covers the whole list. If it fails, the calls have to be run
    // one at a time to find the one that wrote.
    EXPECT_EQ(StoreRows(), before) << "a call that answered without acting changed a store";
}

// Add answers the new id as plain text, GetFolder answers an object and so "#" and the id.
// Comparisons between the two have to add the "#".
TEST_F(MyFolderCommand, FoldersAreMadeRenamedMovedAndFound)
{
    const std::string work = Answer(kTaro, "Add", Params({{"Name", TextValue("仕事")}, {"Memo", TextValue("m")}}));
    ASSERT_GT(Number(work), 0) << work;
    const std::string sub =
        Answer(kTaro, "Add", Params({{"Name", TextValue("報告")}, {"PID", Id(work)}}));
    ASSERT_GT(Number(sub), 0) << sub;
    const std::string other = Answer(kTaro, "Add", Params({{"Name", TextValue("other")}}));
    // The names come in the order of the flat stored list, not of the tree: the subfolder stands
    // between the two top folders because it was made second.
    EXPECT_EQ(StoredFolderNames("taro"), (std::vector<std::string>{"仕事", "報告", "other"}));

    // Renamed and moved below "other"; a move into its own subtree is
    // refused by the logic and leaves the parent as it was.
    EXPECT_EQ(Answer(kTaro, "Modify",
                     Params({{"FID", Id(sub)}, {"Name", TextValue("reports")}, {"PID", Id(other)}})),
              "(null)");
    // The folder is named as its own parent. The call still succeeds and the new name is stored;
    // only the move is dropped, without an error code.
    EXPECT_EQ(Answer(kTaro, "Modify", Params({{"FID", Id(work)}, {"Name", TextValue("work")}, {"PID", Id(work)}})),
              "(null)");
    // The order is unchanged although "reports" now lies below "other": moving a folder changes
    // its parent link and not its place in the list.
    EXPECT_EQ(StoredFolderNames("taro"), (std::vector<std::string>{"work", "reports", "other"}));
    // The parent link is read in a new request, so it comes from the store. A folder without a
    // parent would give "0", which no new id can equal.
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      HFolder* folder = GetMyFolder(Number(sub));
                      HObject* parent = folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr);
                      return std::to_string(parent ? parent->GetID() : 0);
                  }),
              other);

    const struct {
        HValue value;
        // The id is known only at run time, so the table holds this marker and the loop puts "#"
        // and the real id in its place.
        const char* answer;  // "id" for the folder itself
    } lookups[] = {
        {Id(work), "id"},
        {IntegerValue(999999), "(null)"},
        {TextValue("Bogus"), "(null)"},
    };
    for (const auto& c : lookups) {
        const std::string answer = Answer(kTaro, "GetFolder", {}, {c.value});
        EXPECT_EQ(answer, std::string(c.answer) == "id" ? "#" + work : c.answer) << c.value.GetString();
    }
    // The special folders by name and by 0, made on first use.
    const std::string inbox = Answer(kTaro, "GetFolder", {}, {TextValue("inbox")});
    EXPECT_EQ(inbox.substr(0, 1), "#");
    // 0 stands for the Inbox, and the name is found in lower case as well. Both calls must give
    // the same object, not a second Inbox.
    EXPECT_EQ(Answer(kTaro, "GetFolder", {}, {IntegerValue(0)}), inbox);
    EXPECT_NE(Answer(kTaro, "GetFolder", {}, {TextValue("Trash")}), inbox);

    // Errors of the logic reach the page; nothing is made.
    const auto before = StoreRows();
    EXPECT_EQ(Answer(kTaro, "Modify", Params({{"FID", TextValue("Bogus")}})), "code 501");
    // The bytes FF and FE occur nowhere in valid UTF-8, so the name is refused as a bad value with
    // 10204, while an unknown folder id gives 501.
    EXPECT_EQ(Answer(kTaro, "Add", Params({{"Name", TextValue("\xff\xfe")}})), "code 10204");
    EXPECT_EQ(Answer(kTaro, "Add", Params({{"Name", TextValue("x")}, {"PID", IntegerValue(999999)}})), "code 501");
    // The snapshot comes after the lookups of the special folders on purpose: their first use
    // writes to the store and would otherwise show up here as a change.
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(MyFolderCommand, SubscriptionsFollowTheFolderKeys)
{
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("f")}}));
    const std::string child = Answer(kTaro, "Add", Params({{"Name", TextValue("c")}, {"PID", Id(folder)}}));
    // Each check is a request of its own and so reads the set as the request before stored it.
    const auto subscribed = [&](const HValue& value) {
        return Answer(kTaro, "IsSubscribedFolder", {}, {value});
    };
    // A new user's set: Inbox and Sent; a new folder is subscribed.
    const struct {
        HValue folder;
        const char* answer;
    } fresh[] = {
        {TextValue("Inbox"), "1"}, {TextValue("Sent"), "1"},  {TextValue("Unsent"), "0"},
        {TextValue("Trash"), "0"}, {TextValue("Root"), "0"},  {Id(folder), "1"},
        {Id(child), "1"},          {TextValue("Bogus"), "code 501"},
    };
    for (const auto& c : fresh)
        EXPECT_EQ(subscribed(c.folder), c.answer) << c.folder.GetString();

    // With SubFolder 1 the change reaches the child as well. Below, SubFolder 0 brings back the
    // folder alone, so the child must stay out.
    EXPECT_EQ(Answer(kTaro, "UnsubscribeFolder", Params({{"FID", Id(folder)}, {"SubFolder", IntegerValue(1)}})),
              "(null)");
    EXPECT_EQ(subscribed(Id(folder)), "0");
    EXPECT_EQ(subscribed(Id(child)), "0");
    EXPECT_EQ(Answer(kTaro, "SubscribeFolder", Params({{"FID", Id(folder)}, {"SubFolder", IntegerValue(0)}})),
              "(null)");
    EXPECT_EQ(subscribed(Id(folder)), "1");
    EXPECT_EQ(subscribed(Id(child)), "0");
    // The Trash never joins.
    EXPECT_EQ(Answer(kTaro, "SubscribeFolder", Params({{"FID", TextValue("Trash")}})), "(null)");
    // Subscribing the Trash is no error, it simply has no effect, whereas an unknown folder name
    // is refused with 501.
    EXPECT_EQ(subscribed(TextValue("Trash")), "0");
    EXPECT_EQ(Answer(kTaro, "SubscribeFolder", Params({{"FID", TextValue("Nowhere")}})), "code 501");

    // The whole set from the request: the special words and the ids.
    EXPECT_EQ(Answer(kTaro, "Subscribe",
                     Params({{"FID", TextValue("unsent")}, {"FID", Id(child)}, {"FID", TextValue("bogus")}})),
              "(null)");
    // The set was replaced, not added to: Inbox and Sent were not named in the request and have
    // dropped out. The unknown word in it was passed over, while the same kind of word makes
    // SubscribeFolder answer 501.
    const struct {
        HValue folder;
        const char* answer;
    } replaced[] = {{TextValue("Inbox"), "0"}, {TextValue("Sent"), "0"}, {TextValue("Unsent"), "1"},
                    {Id(folder), "0"},         {Id(child), "1"}};
    for (const auto& c : replaced)
        EXPECT_EQ(subscribed(c.folder), c.answer) << c.folder.GetString();
}

TEST_F(MyFolderCommand, MemosAreFiledMovedAndRemoved)
{
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("notes")}}));
    const std::string other = Answer(kTaro, "Add", Params({{"Name", TextValue("later")}}));
    ASSERT_GT(Number(folder), 0) << folder;
    ASSERT_GT(Number(other), 0) << other;
    const std::string memo = Answer(
        kTaro, "AddMemo",
        Params({{"PID", Id(folder)}, {"Subject", TextValue("買い物")}, {"Data", TextValue("milk")}}));
    ASSERT_GT(Number(memo), 0) << memo;
    const std::string second =
        Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("two")}}));
    ASSERT_GT(Number(second), 0) << second;
    // Gives "<subject> in <folder id>" for a memo, or "gone" when the id finds nothing. The folder
    // id is plain text, so it can be compared with what Add answered.
    const auto where = [&](const std::string& id) {
        return Ask(kTaro, [&] {
            HObject* element = FindMyFolderElement(Number(id));
            HFolder* in = element ? GetElementFolder(element) : nullptr;
            if (!element)
                return std::string("gone");
            return std::string(element->GetProperty("Subject")->GetString()) + " in " +
                   (in ? std::to_string(in->GetID()) : "none");
        });
    };
    EXPECT_EQ(where(memo), "買い物 in " + folder);

    // Errors of the memo form.
    const auto before = StoreRows();
    EXPECT_EQ(Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Nowhere")}, {"Subject", TextValue("x")}})),
              "code 501");
    // A memo without a subject is a bad form, 10204. The other two refusals concern the folder:
    // 501 for one that does not exist, 101 for the root, which exists but takes no memo.
    EXPECT_EQ(Answer(kTaro, "AddMemo", Params({{"PID", Id(folder)}})), "code 10204");
    EXPECT_EQ(Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Root")}, {"Subject", TextValue("x")}})),
              "code 101");
    EXPECT_EQ(StoreRows(), before);

    EXPECT_EQ(Answer(kTaro, "ModifyMemo", Params({{"EID", Id(memo)}, {"Subject", TextValue("changed")}})),
              "(null)");
    // The request named no PID, so only the subject changes and the memo stays where it was.
    EXPECT_EQ(where(memo), "changed in " + folder);
    // EID is given twice, and the two memos come from different folders. One request moves both.
    EXPECT_EQ(Answer(kTaro, "MoveElements", Params({{"PID", Id(other)}, {"EID", Id(memo)}, {"EID", Id(second)}})),
              "(null)");
    EXPECT_EQ(where(memo), "changed in " + other);
    EXPECT_EQ(where(second), "two in " + other);
    EXPECT_EQ(Answer(kTaro, "MoveElements", Params({{"PID", TextValue("Nowhere")}, {"EID", Id(memo)}})),
              "code 501");

    // TestFilter: the folder a sort filter picks, the Inbox without one.
    const std::string inbox = Answer(kTaro, "GetFolder", {}, {TextValue("Inbox")});
    // The memo lies in another folder by now. The answer is where the filters would put it, not
    // where it is, and with no filter that is the Inbox.
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(memo)}), inbox);
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {IntegerValue(999999)}), "code 501");

    // This removal is direct: the memo can no longer be found afterwards, although the Trash is on
    // for a new user. A second removal finds nothing and answers 0 instead of an error.
    EXPECT_EQ(Answer(kTaro, "RemoveElement", {}, {Id(memo)}), "1");
    EXPECT_EQ(where(memo), "gone");
    EXPECT_EQ(Answer(kTaro, "RemoveElement", {}, {Id(memo)}), "0");
}

// Long deletions report back through request parameters whose names the caller chooses. These live
// only as long as the request, so each step here calls the method and reads the parameter inside
// the same Ask.
TEST_F(MyFolderCommand, DeletionsReportWhatRemainsThroughTheRequest)
{
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("old")}}));
    const std::string sub = Answer(kTaro, "Add", Params({{"Name", TextValue("older")}, {"PID", Id(folder)}}));
    std::vector<std::string> memos;
    // memos[0] and memos[2] go into the outer folder and memos[1] into the subfolder. The later
    // counts of the Trash depend on this split.
    for (const std::string& in : {folder, sub, folder})
        memos.push_back(Answer(kTaro, "AddMemo", Params({{"PID", Id(in)}, {"Subject", TextValue("m")}})));
    const auto trashCount = [&] {
        return Ask(kTaro, [] {
            return std::to_string(GetFolderElementRelation(GetMyFolderTrash())->GetEntryCount());
        });
    };

    // Emptying with the subfolders kept: every memo goes to the Trash, the
    // named parameter says none remain.
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      const std::string answer =
                          Say("DeleteAllElements", {},
                              {Id(folder), IntegerValue(1), IntegerValue(0), TextValue("Remains")});
                      return answer + " remains " + RequestParameter("Remains").GetString();
                  }),
              "1 remains 0");
    // Two memos from the folder and one from its subfolder: the emptying went down into the
    // subfolder even though the subfolder itself was kept.
    EXPECT_EQ(trashCount(), "3");
    EXPECT_EQ(StoredFolderNames("taro"), (std::vector<std::string>{"old", "older"}));
    // An unknown folder word answers null here. A numeric id that the user does not have gives 501
    // instead, as the last test shows.
    EXPECT_EQ(Answer(kTaro, "DeleteAllElements", {},
                     {TextValue("Nowhere"), IntegerValue(0), IntegerValue(0), TextValue("R")}),
              "(null)");

    // The folder with its subfolder; then two memos leave the Trash for
    // good.
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      // The folder comes from the request parameter FID; the arguments carry only
                      // a switch and the name of the parameter that receives what is left.
                      GetRequestArgs().Add("FID")->GetValue().SetInt(Number(folder));
                      const std::string answer = Say("Delete", {}, {IntegerValue(0), TextValue("Left")});
                      return answer + " left " + RequestParameter("Left").GetString();
                  }),
              "(null) left 0");
    EXPECT_TRUE(StoredFolderNames("taro").empty());
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      GetRequestArgs().Add("EID")->GetValue().SetInt(Number(memos[0]));
                      GetRequestArgs().Add("EID")->GetValue().SetInt(Number(memos[2]));
                      const std::string answer =
                          Say("DeleteElements", {}, {IntegerValue(0), TextValue("More"), TextValue("Rest")});
                      const std::string more = RequestParameter("More").GetString();
                      const std::string rest = RequestParameter("Rest").GetString();
                      return answer + " more " + more + " rest [" + rest + "]";
                  }),
              "(null) more 0 rest []");
    // Three memos were in the Trash and two were named, so one is left, memos[1]. More is 0 and
    // Rest is empty because both were handled in time.
    EXPECT_EQ(trashCount(), "1");

    // Out of time: the ids not handled go back to the page, in order, to be
    // sent again.
    std::vector<std::string> more;
    for (int i = 0; i < 3; ++i)
        more.push_back(Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("x")}})));
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      for (const std::string& id : more)
                          GetRequestArgs().Add("EID")->GetValue().SetInt(Number(id));
                      // Asked only to start the deadline at the present time; the answer is not
                      // needed. Moving the clock past kSeconds then makes it run out before
                      // DeleteElements handles its first memo. Without this call the deadline
                      // would start only inside DeleteElements, at the moved time, and the memos
                      // would be removed.
                      GetElementRemovalDeadline().HasPassed();
                      SetNow(GetNow() + HRemovalDeadline::kSeconds + 1);
                      Say("DeleteElements", {}, {IntegerValue(1), TextValue("More"), TextValue("Rest")});
                      std::string rest;
                      // Rest holds one value per id and not one joined text, so the values are
                      // read as a list. The order must match the request.
                      for (const std::string& id : RequestParameterTexts("Rest"))
                          rest += id + ";";
                      return std::string("more ") + RequestParameter("More").GetString() + " rest " + rest;
                  }),
              "more 1 rest " + more[0] + ";" + more[1] + ";" + more[2] + ";");
    // A special folder is never deleted.
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      GetRequestArgs().Add("FID")->GetValue().SetInt(
                          static_cast<int32_t>(GetMyFolderInbox()->GetID()));
                      // No error is raised for the Inbox. The method returns without writing the
                      // Left parameter, so it reads as empty and not as 0.
                      Say("Delete", {}, {IntegerValue(1), TextValue("Left")});
                      return std::string("left [") + RequestParameter("Left").GetString() + "]";
                  }),
              "left []");
}

TEST_F(MyFolderCommand, AMemoTakesTheUsersOwnDraftFilesWithinTheLimits)
{
    // The file cabinet, and taro's draft files as the upload of an earlier
    // request left them: one of 3000 bytes, one a sparse file just past
    // 2 GB, which no 32-bit size holds.
    HSQLiteDatabase cabinet;
    // The file cabinet is made by hand with its root object, then committed and closed, because
    // the requests below are other processes that open the file themselves.
    ASSERT_TRUE(cabinet.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
    ASSERT_EQ(cabinet.SetObject("Cabinet", cabinet.CreateObject("Object")), 1);
    ASSERT_TRUE(cabinet.Commit(1));
    ASSERT_TRUE(cabinet.Close(nullptr));
    // The ids come back in one text with a space after each, for example "11 12 ".
    const std::string drafts = Ask(kTaro, [] {
        HObject* draft = GetChildObject(GetQVSystem()->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        auto* files = dynamic_cast<HContainerList*>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        std::string ids;
        for (const char* name : {"small.txt", "huge.bin"}) {
            HPersist* file = CreateObjectByClassName("Object", files);
            files->AddTail(file);
            file->SetProperty("FileName", name);
            ids += std::to_string(file->GetID()) + " ";
        }
        return ids;
    });
    const std::string small = drafts.substr(0, drafts.find(' '));
    // In "11 12 " the first space is at 2 and the length is 6, so the second id starts at 3 and
    // has 6 - 2 - 2 = 2 characters. The last 2 takes off both spaces.
    const std::string huge = drafts.substr(drafts.find(' ') + 1, drafts.size() - drafts.find(' ') - 2);
    // A draft's bytes lie in a folder named after the user's id, in a file named after the draft's
    // id. The stored object holds only the file name shown to the user.
    const std::filesystem::path folder = scratch / ("tx5/file/Personal/" + std::to_string(userIDs["taro"]));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / small) << std::string(3000, 'x');
    // The file has to exist before resize_file can extend it, so it is first created empty. Its
    // size becomes 2147483649 bytes without that much being written.
    std::ofstream(folder / huge).close();
    std::filesystem::resize_file(folder / huge, 2147483648LL + 1);

    const std::string taro = std::to_string(userIDs["taro"]);
    // 2048 MB is 2147483648 bytes, one byte less than the large draft, so the refusal below turns
    // on a single byte at the point where a signed 32-bit size wraps.
    ASSERT_EQ(Answer(kAdministrator, "SetMemoUserLimit", {}, {Id(taro), IntegerValue(2048)}), "(null)");
    // Taken after the limit was stored, as setting it changes the main store.
    const auto before = StoreRows();
    EXPECT_EQ(Answer(kTaro, "AddMemo",
                     Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("big")}, {"File", Id(huge)}})),
              "code 14601");
    EXPECT_EQ(StoreRows(), before) << "a refused memo left something behind";

    // Counted at once, in the request that added the file (which first
    // counted the sizes for the limit), and in the next one.
    const std::string made = Ask(kTaro, [&] {
        const std::string id = Say("AddMemo", Params({{"PID", TextValue("Inbox")},
                                                      {"Subject", TextValue("note")},
                                                      {"File", Id(small)}}));
        return id + " " + Say("GetMemoSizeKB", {}, {Id(id)});
    });
    const std::string memo = made.substr(0, made.find(' '));
    ASSERT_GT(std::atoi(memo.c_str()), 0) << made;
    // 3000 bytes are 2.93 KB, rounded up to 3.
    EXPECT_EQ(made.substr(made.find(' ') + 1), "3");
    EXPECT_EQ(Ask(kTaro,
                  [&] {
                      HObject* files = GetMyFolderElement(Number(memo))->GetObject("FileIDs");
                      auto* ids = dynamic_cast<HValues*>(files);
                      // -1 would mean that the memo has no list of files at all, which is a
                      // different failure from an empty list with 0.
                      return std::to_string(ids ? ids->GetCount() : -1);
                  }),
              "1");
    EXPECT_EQ(Answer(kTaro, "GetMemoSizeKB", {}, {Id(memo)}), "3");

    // hanako names taro's draft: it is not hers, so her memo takes no file.
    const std::string hers = Answer(
        kHanako, "AddMemo", Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("n")}, {"File", Id(huge)}}));
    ASSERT_GT(std::atoi(hers.c_str()), 0) << hers;
    // Her memo is made, but the foreign file id is dropped without an error, so its size is 0. The
    // check after this one makes sure that taro's draft was not moved or deleted on the way.
    EXPECT_EQ(Answer(kHanako, "GetMemoSizeKB", {}, {Id(hers)}), "0");
    EXPECT_TRUE(std::filesystem::exists(folder / huge));
}

TEST_F(MyFolderCommand, FiltersNeedATargetFolderAndRouteElements)
{
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("reports")}}));
    // A filter form with one condition, whose fields carry its index 0 as a suffix. It matches
    // "monthly report" and not "lunch". FID must stay the first entry, because the changes further
    // down replace it by position.
    const auto form = [&](const HValue& target, const char* name) {
        return Params({{"FID", target},
                       {"Name", TextValue(name)},
                       {"OR", IntegerValue(0)},
                       {"ConditionCount", IntegerValue(1)},
                       {"Type0", TextValue("Subject")},
                       {"Text0", TextValue("report")},
                       {"Expr0", TextValue("CO")}});
    };
    const std::string filter = Answer(kTaro, "AddFilter", form(Id(folder), "weekly"));
    ASSERT_GT(Number(filter), 0) << filter;
    const std::string hit =
        Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("monthly report")}}));
    const std::string miss =
        Answer(kTaro, "AddMemo", Params({{"PID", TextValue("Inbox")}, {"Subject", TextValue("lunch")}}));
    const std::string inbox = Answer(kTaro, "GetFolder", {}, {TextValue("Inbox")});
    // TestFilter only says where a memo would go; the memo itself stays in the Inbox where it was
    // filed.
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(hit)}), "#" + folder);
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(miss)}), inbox);

    const auto before = StoreRows();
    // A target that is missing, empty or -1, as a number or as text, is a bad form and gives
    // 10204. The name C3 28 does too: C3 opens a two-byte UTF-8 character and 28 cannot continue
    // it. The Trash does exist, but it has a refusal of its own, 14606.
    const struct {
        const char* method;
        Parameters parameters;
        const char* answer;
    } refusals[] = {
        {"AddFilter", form(HValue(), "x"), "code 10204"},
        {"AddFilter", form(TextValue(""), "x"), "code 10204"},
        {"AddFilter", form(IntegerValue(-1), "x"), "code 10204"},
        {"AddFilter", form(TextValue("-1"), "x"), "code 10204"},
        {"AddFilter", form(Id(folder), "\xc3\x28"), "code 10204"},
        {"AddFilter", form(TextValue("Nowhere"), "x"), "code 501"},
        {"AddFilter", form(TextValue("Trash"), "x"), "code 14606"},
        {"ModifyFilter", form(IntegerValue(-1), "x"), "code 10204"},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(Answer(kTaro, c.method, c.parameters), c.answer) << c.method;
    Parameters unknown = form(Id(folder), "x");
    // The target folder is valid here, so the 501 comes from the filter id alone.
    unknown.emplace_back("ID", IntegerValue(999999));
    EXPECT_EQ(Answer(kTaro, "ModifyFilter", unknown), "code 501");
    EXPECT_EQ(StoreRows(), before);

    // Changed to the Inbox, then deleted: the Inbox wins again.
    Parameters change = form(TextValue("Inbox"), "weekly");
    change.emplace_back("ID", Id(filter));
    EXPECT_EQ(Answer(kTaro, "ModifyFilter", change), "(null)");
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(hit)}), inbox);
    // Entry 0 is the FID of the form. The filter goes back to the folder first, so that the Inbox
    // answered after the deletion is due to the deletion and not to the earlier change.
    change[0].second = Id(folder);
    EXPECT_EQ(Answer(kTaro, "ModifyFilter", change), "(null)");
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(hit)}), "#" + folder);
    EXPECT_EQ(Answer(kTaro, "DeleteFilter", Params({{"ID", Id(filter)}})), "(null)");
    EXPECT_EQ(Answer(kTaro, "TestFilter", {}, {Id(hit)}), inbox);
}

TEST_F(MyFolderCommand, MemoSizesRoundAsThePagesShowThem)
{
    // KB rounded up, MB rounded down; sizes past 2^31 bytes and past 4 GB
    // as well, which a 32-bit count would wrap.
    const struct {
        // 5000000000 / 1024 is 4882812.5, which gives 4882813. One byte past 2^31 must likewise
        // add a whole KB, 2097153 in place of 2097152.
        int64_t bytes;
        const char* kilobytes;
    } elements[] = {
        {1, "1"},
        {1024, "1"},
        {1025, "2"},
        {0, "0"},
        {2147483648LL, "2097152"},
        {2147483649LL, "2097153"},
        {5000000000LL, "4882813"},
    };
    for (const auto& c : elements) {
        // Each round adds another folder "sized" with a memo in it. The equal names do no harm,
        // since the memo is found by its id.
        const std::string memo = MemoOfBytes(c.bytes);
        EXPECT_EQ(Answer(kTaro, "GetMemoSizeKB", {}, {Id(memo)}), c.kilobytes) << c.bytes;
    }
    EXPECT_EQ(Answer(kTaro, "GetMemoSizeKB", {}, {IntegerValue(999999)}), "0");

    // One byte short of a full MB counts for nothing: 1048575 bytes show as 0, and 5 GB less one
    // byte as 5119 and not 5120.
    const struct {
        int64_t bytes;
        const char* megabytes;
    } totals[] = {
        {1048575, "0"},
        {1048576, "1"},
        {2147483647LL, "2047"},
        {2147483648LL + 1, "2048"},
        {3LL * 1024 * kMiB, "3072"},
        {5LL * 1024 * kMiB - 1, "5119"},
    };
    for (const auto& c : totals) {
        SetMemoTotal(c.bytes);
        EXPECT_EQ(Answer(kTaro, "GetMemoTotalSizeMB", {}, {IntegerValue(0)}), c.megabytes) << c.bytes;
    }
}

TEST_F(MyFolderCommand, TheMemoLimitHoldsPast2048Megabytes)
{
    // argument 1 in MB against the counted total in bytes: 1 when the
    // total is greater. 2048 MB and more would wrap a signed 32-bit count
    // and so seem to be no limit at all.
    const struct {
        // Pairs at the limit and one byte over it show that a total equal to the limit is still
        // allowed. 4096 MB is 2^32 bytes, which a 32-bit count would turn into 0. The last row
        // takes the largest limit an int32_t can hold.
        int64_t total;
        int32_t megabytes;
        const char* exceeded;
    } given[] = {
        {kMiB, 1, "0"},
        {kMiB + 1, 1, "1"},
        {2048 * kMiB, 2048, "0"},
        {2048 * kMiB + 1, 2048, "1"},
        {3LL * 1024 * kMiB, 4096, "0"},
        {5LL * 1024 * kMiB, 4096, "1"},
        {4096 * kMiB + 1, 4096, "1"},
        {2147483647LL * kMiB, 2147483647, "0"},
    };
    for (const auto& c : given) {
        SetMemoTotal(c.total);
        EXPECT_EQ(Answer(kTaro, "CheckMemoLimit", {}, {IntegerValue(0), IntegerValue(c.megabytes)}), c.exceeded)
            << c.total << " against " << c.megabytes << " MB";
    }

    // Without a limit argument: the user's own limit, else the system's;
    // 0 is no limit.
    const struct {
        // The user's own value wins even when it is the larger one: with 10 and 3000, a total of
        // 2999 MB is allowed. His own 0 wins as well: with 5000 and 0, a total of 5120 MB is no
        // excess, though it is above the system's limit.
        int32_t system;
        int32_t user;  // -1: none of his own
        int64_t total;
        const char* exceeded;
    } stored[] = {
        {0, -1, 5LL * 1024 * kMiB, "0"},
        {0, 0, 5LL * 1024 * kMiB, "0"},
        {2048, -1, 2048 * kMiB + 1, "1"},
        {2048, -1, 2048 * kMiB, "0"},
        {10, 3000, 3000 * kMiB + 1, "1"},
        {10, 3000, 2999 * kMiB, "0"},
        {5000, 0, 5LL * 1024 * kMiB, "0"},
    };
    const std::string taro = std::to_string(userIDs["taro"]);
    for (const auto& c : stored) {
        ASSERT_EQ(Answer(kAdministrator, "SetMemoLimit", {}, {IntegerValue(c.system)}), "(null)");
        // -1 takes away the user's own limit, so a round without one is not affected by the value
        // an earlier round stored.
        ASSERT_EQ(Answer(kAdministrator, "SetMemoUserLimit", {}, {Id(taro), IntegerValue(c.user)}), "(null)");
        SetMemoTotal(c.total);
        EXPECT_EQ(Answer(kTaro, "CheckMemoLimit", {}, {IntegerValue(0)}), c.exceeded)
            << c.total << " against " << c.system << "/" << c.user;
        // The effective limit: his own from 0 upwards, else the system's. Testing for above 0
        // would be wrong, because 0 is a limit of his own that means none.
        EXPECT_EQ(Answer(kTaro, "GetMemoUserLimit"), std::to_string(c.user >= 0 ? c.user : c.system));
    }
}

TEST_F(MyFolderCommand, OnlyTheAdministratorsFormSetsTheLimits)
{
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    EXPECT_EQ(Answer(kAdministrator, "SetMemoLimit", {}, {IntegerValue(100)}), "(null)");
    EXPECT_EQ(StoredUserLimit(), "100");
    EXPECT_EQ(Answer(kAdministrator, "SetMemoUserLimit", {}, {Id(taro), IntegerValue(7)}), "(null)");
    EXPECT_EQ(StoredUserValue("taro", "MemoLimit"), "7");
    EXPECT_EQ(Answer(kTaro, "GetMemoUserLimit"), "7");
    // hanako has no limit of her own yet and so gets the system's 100, while taro's 7 applies to
    // him only.
    EXPECT_EQ(Answer(kHanako, "GetMemoUserLimit"), "100");
    EXPECT_EQ(Answer(kAdministrator, "SetMemoUserLimit", {}, {Id(taro), IntegerValue(-1)}), "(null)");
    // The property is gone and does not hold "-1" or "0". This matters because 0 would free him of
    // the system's limit.
    EXPECT_EQ(StoredUserValue("taro", "MemoLimit"), "");
    // An unknown user id is passed over without an error.
    EXPECT_EQ(Answer(kAdministrator, "SetMemoUserLimit", {}, {IntegerValue(999999), IntegerValue(5)}), "(null)");
    EXPECT_EQ(Answer(kAdministrator, "AddMemoUserLimit", Params({{"CID", Id(hanako)}, {"CID", Id(taro)}})),
              "(null)");
    // Adding a user to the list gives him a limit of 0, which is a value of his own and overrides
    // the system's 100. For both users it differs from the "" of having none.
    EXPECT_EQ(StoredUserValue("taro", "MemoLimit"), "0");
    EXPECT_EQ(StoredUserValue("hanako", "MemoLimit"), "0");

    const std::map<std::string, std::string> before = StoreRows();
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    } changes[] = {
        {"SetMemoLimit", {}, {IntegerValue(1)}},
        {"SetMemoUserLimit", {}, {Id(taro), IntegerValue(1)}},
        {"AddMemoUserLimit", Params({{"CID", Id(taro)}}), {}},
        {"ImportCSV", Params({{"fencoding", TextValue("UTF-8")}}), {}},
    };
    // A guest, taro, the administrator without his form and every request
    // another site can make his browser send; and hanako too.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.method);
        // The fixture runs the call itself for its different senders, so it is given the bare call
        // and not Answer, which would start a request of its own.
        ExpectOnlyTheAdministratorsForm([&] { Call("MyFolder", change.method, change.parameters, change.arguments); });
        // Two refusals are kept apart: 10104 for a user who is not the administrator although he
        // posted the form, 14011 for the administrator without it.
        EXPECT_EQ(Answer(kHanako, change.method, change.parameters, change.arguments), "code 10104");
        EXPECT_EQ(Answer(kAdministratorWithoutForm, change.method, change.parameters, change.arguments),
                  "code 14011");
    }
    EXPECT_EQ(StoreRows(), before) << "a refused change reached a store";
}

TEST_F(MyFolderCommand, MemoLimitsImportedFromACsvFile)
{
    // The file as an earlier request stored the upload: user id, (name),
    // limit in MB; written by Python's csv module.
    const std::string folder = scratch / "tx5/file/Quaden";
    std::filesystem::create_directories(folder);
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    // Only taro's row is good. The header's "ID" is no user id, hanako's limit is no number,
    // 999999 is no user, and the last row puts an "x" before hanako's id. Were that typo read as
    // her id, she would end up with 9.
    ASSERT_TRUE(WritePythonCsvRows({{"ID", "Name", "Limit"},
                                    {taro, "太郎", "3000"},
                                    {hanako, "花子", "not a number"},
                                    {"999999", "nobody", "5"},
                                    {"x" + hanako, "typo", "9"}},
                                   folder + "/MemoLimit", "cp932"));
    // ItemName 1 goes with the header row; the file of the next test has neither. Rows that cannot
    // be used do not fail the import, which still answers 0.
    EXPECT_EQ(Answer(kAdministrator, "ImportCSV",
                     Params({{"fencoding", TextValue("Shift_JIS")}, {"ItemName", IntegerValue(1)}})),
              "0");
    EXPECT_EQ(StoredUserValue("taro", "MemoLimit"), "3000");
    // She stays without a limit. A 0 here would mean that the unreadable number had been stored as
    // "no limit".
    EXPECT_EQ(StoredUserValue("hanako", "MemoLimit"), "");
}

TEST_F(MyFolderCommand, AMemoLimitFileOfMoreThan100000RowsChangesNothing)
{
    const std::string folder = scratch / "tx5/file/Quaden";
    std::filesystem::create_directories(folder);
    const std::string taro = std::to_string(userIDs["taro"]);
    // The refused file must come first: its check expects that nothing is stored, and the accepted
    // file leaves 12 behind.
    const struct {
        int rows;
        const char* answer;
        const char* stored;
    } cases[] = {{100001, "code 14013", ""}, {100000, "0", "12"}};
    for (const auto& c : cases) {
        picojson::array row{picojson::value(taro), picojson::value("taro"), picojson::value("12")};
        // The file is described as one row and a count, so the rows are not built in this process.
        // picojson keeps numbers as doubles, hence the cast. As each row names taro, his one
        // stored value shows whether anything was imported.
        picojson::array repeat{picojson::value(row), picojson::value(static_cast<double>(c.rows))};
        ASSERT_TRUE(WritePythonCsv(picojson::object{{"repeat", picojson::value(repeat)}}, folder + "/MemoLimit",
                                   "utf-8"));
        EXPECT_EQ(Answer(kAdministrator, "ImportCSV", Params({{"fencoding", TextValue("UTF-8")}})), c.answer)
            << c.rows;
        EXPECT_EQ(StoredUserValue("taro", "MemoLimit"), c.stored) << c.rows;
    }
}

TEST_F(MyFolderCommand, TheTrashIsSwitchedAndItsDaysChecked)
{
    EXPECT_EQ(Answer(kTaro, "CanUseTrash"), "1");
    EXPECT_EQ(Answer(kTaro, "SetTrash", Params({{"UseTrash", IntegerValue(0)}, {"Dusts", IntegerValue(3)}})),
              "(null)");
    EXPECT_EQ(Answer(kTaro, "CanUseTrash"), "0");
    EXPECT_EQ(Answer(kHanako, "CanUseTrash"), "1") << "each user has his own switch";
    const auto before = StoreRows();
    // 0, 11 and -1 are refused where 3 was accepted above. The form also asks to switch the Trash
    // on, and the unchanged stores show that a bad number of days rejects the whole form, the
    // switch included.
    for (int32_t days : {0, 11, -1})
        EXPECT_EQ(Answer(kTaro, "SetTrash", Params({{"UseTrash", IntegerValue(1)}, {"Dusts", IntegerValue(days)}})),
                  "code 10201")
            << days;
    EXPECT_EQ(StoreRows(), before);
    // Without Dusts the switch alone is changed, and no days are checked.
    EXPECT_EQ(Answer(kTaro, "SetTrash", Params({{"UseTrash", IntegerValue(1)}})), "(null)");
    EXPECT_EQ(Answer(kTaro, "CanUseTrash"), "1");

    // With the Trash off a deleted folder's memos are removed for good.
    ASSERT_EQ(Answer(kTaro, "SetTrash", Params({{"UseTrash", IntegerValue(0)}})), "(null)");
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("gone")}}));
    const std::string memo = Answer(kTaro, "AddMemo", Params({{"PID", Id(folder)}, {"Subject", TextValue("m")}}));
    EXPECT_EQ(Answer(kTaro, "DeleteAllElements", {},
                     {Id(folder), IntegerValue(0), IntegerValue(0), TextValue("R")}),
              "1");
    // An element that no longer exists answers 0 here and not an error, so the next line looks for
    // the memo itself.
    EXPECT_EQ(Answer(kTaro, "IsSubscribedElement", {}, {Id(memo)}), "0");
    EXPECT_EQ(Ask(kTaro, [&] { return FindMyFolderElement(Number(memo)) ? "kept" : "gone"; }), "gone");
}

TEST_F(MyFolderCommand, NobodyReachesAnotherUsersFolders)
{
    // taro's folder, memo and filter; hanako's store holds only her root,
    // so his ids name nothing of hers.
    const std::string folder = Answer(kTaro, "Add", Params({{"Name", TextValue("private")}}));
    const std::string memo =
        Answer(kTaro, "AddMemo", Params({{"PID", Id(folder)}, {"Subject", TextValue("secret")}}));
    const std::string filter = Answer(
        kTaro, "AddFilter",
        Params({{"FID", Id(folder)}, {"Name", TextValue("f")}, {"ConditionCount", IntegerValue(1)},
                {"Type0", TextValue("Subject")}, {"Text0", TextValue("s")}, {"Expr0", TextValue("CO")}}));
    ASSERT_GT(Number(filter), 0) << filter;
    EXPECT_EQ(Answer(kTaro, "IsSubscribedElement", {}, {Id(memo)}), "1");

    // The folder is named as its own parent too, so that one set serves Modify, Add and Delete.
    // For Modify it means a new name and a dropped move, for Add a new folder inside this one.
    const Parameters ofFolder = Params({{"FID", Id(folder)}, {"Name", TextValue("x")}, {"PID", Id(folder)}});
    const Parameters ofMemo = Params({{"EID", Id(memo)}, {"Subject", TextValue("x")}, {"PID", Id(folder)}});
    const Parameters ofFilter = Params({{"ID", Id(filter)}, {"FID", Id(folder)}, {"Name", TextValue("x")}});
    const std::vector<HValue> folderArgs = {Id(folder), IntegerValue(1), IntegerValue(1), TextValue("R")};
    // The rows are in working order for the last loop, where taro's calls really act: reads first,
    // then changes, then deletions, with Delete at the end because the other rows need the folder.
    // RemoveElement takes the memo away before DeleteElements, which answers null for an id
    // already gone.
    const struct {
        const char* method;
        const Parameters& parameters;
        std::vector<HValue> arguments;
        // GetMemoSizeKB, DeleteElements and DeleteFilter answer hanako the same as the owner. For
        // the two deletions it is the comparison of taro's store below that shows they did
        // nothing.
        const char* second;  // hanako's answer
        const char* owner;   // taro's: "#" an object, "n" a new id
    } cases[] = {
        {"GetFolder", {}, {Id(folder)}, "(null)", "#"},
        {"IsSubscribedFolder", {}, {Id(folder)}, "0", "1"},
        {"IsSubscribedElement", {}, {Id(memo)}, "0", "1"},
        {"GetMemoSizeKB", {}, {Id(memo)}, "0", "0"},
        {"TestFilter", {}, {Id(memo)}, "code 501", "#"},
        {"Modify", ofFolder, {}, "code 501", "(null)"},
        {"Add", ofFolder, {}, "code 501", "n"},
        {"AddMemo", ofMemo, {}, "code 501", "n"},
        {"ModifyMemo", ofMemo, {}, "code 501", "(null)"},
        {"MoveElements", ofMemo, {}, "code 501", "(null)"},
        {"SubscribeFolder", ofFolder, {}, "code 501", "(null)"},
        {"UnsubscribeFolder", ofFolder, {}, "code 501", "(null)"},
        {"AddFilter", ofFilter, {}, "code 501", "n"},
        {"ModifyFilter", ofFilter, {}, "code 501", "(null)"},
        {"RemoveElement", {}, {Id(memo)}, "0", "1"},
        {"DeleteElements", ofMemo, {IntegerValue(1)}, "(null)", "(null)"},
        {"DeleteFilter", ofFilter, {}, "(null)", "(null)"},
        {"DeleteAllElements", {}, folderArgs, "code 501", "1"},
        {"Delete", ofFolder, {IntegerValue(1), TextValue("R")}, "code 501", "(null)"},
    };
    const std::map<std::string, std::string> before = StoreRows();
    for (const auto& c : cases) {
        EXPECT_EQ(Answer(kNobody, c.method, c.parameters, c.arguments), "code 10102") << c.method;
        EXPECT_EQ(Answer(kHanako, c.method, c.parameters, c.arguments), c.second) << c.method;
    }
    // hanako's reads may make her own special folders on first use; his
    // store is untouched.
    const std::string taroStore = scratch / ("tx5/data/personal/" + std::to_string(userIDs["taro"]) + ".odbx");
    // at() throws if the path is not among the stores, so a wrong path cannot pass by comparing
    // two empty texts.
    EXPECT_EQ(StoreRows()[taroStore], before.at(taroStore)) << "another user's request changed taro's folders";
    // Modify would have renamed the folder to "x" and Add would have put a second one beside it in
    // the list.
    EXPECT_EQ(StoredFolderNames("taro"), (std::vector<std::string>{"private"}));
    EXPECT_TRUE(StoredFolderNames("hanako").empty());

    // Deletions of one's own data need the posted form too.
    for (const char* method : {"RemoveElement", "DeleteElements", "DeleteFilter", "DeleteAllElements", "Delete"}) {
        // The rows are found by name, so the calls are the very ones the owner makes below with
        // his form, and the missing form is the only difference.
        for (const auto& c : cases) {
            if (std::string(c.method) == method) {
                EXPECT_EQ(Answer(kTaroWithoutForm, c.method, c.parameters, c.arguments), "code 14011") << method;
            }
        }
    }
    EXPECT_EQ(StoreRows()[taroStore], before.at(taroStore));

    // The owner reaches each of them.
    for (const auto& c : cases) {
        // These calls do change taro's store, so they come after the last comparison with the
        // snapshot.
        const std::string answer = Answer(kTaro, c.method, c.parameters, c.arguments);
        if (std::string(c.owner) == "#")
            EXPECT_EQ(answer.substr(0, 1), "#") << c.method << ": " << answer;
        else if (std::string(c.owner) == "n")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.method << ": " << answer;
        else
            EXPECT_EQ(answer, c.owner) << c.method;
    }
    // Both the renamed folder and the one that Add made inside it are gone: the final Delete took
    // the subfolder along.
    EXPECT_TRUE(StoredFolderNames("taro").empty());
}

} // namespace
