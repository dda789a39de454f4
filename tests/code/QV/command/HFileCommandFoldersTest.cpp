// The command object "File" on cabinet folders, subscriptions, size limits,
// totals and the folder-tree checks, called as a page calls it: one request
// per step in a scratch installation whose cabinet store is as a new
// installation has it, each change read back from the stores afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/users/GroupMembers.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/myfolder/FolderTree.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Stored state read inside a request.
std::string Text(HObject* object, const char* name)
{
    // A missing object and a missing or null text both read as "", so a "" from here does not show
    // that the object exists.
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}

std::string Id(uint32_t id)
{
    return std::to_string(id);
}

// Null when the folder has no parent or the link leads to something that is not a shared folder.
// The folder itself must exist, since it is used without a check.
HSharedFolder* ParentOf(HSharedFolder* folder)
{
    return dynamic_cast<HSharedFolder*>(folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
}

// The ids a folder's value list holds ("Subscribes", "AdminSubscribes").
std::string Listed(HObject* folder, const char* name)
{
    // The ids are joined by one space in list order, so a list holding 3 and 7 reads "3 7". A
    // folder without the list reads "", the same as an empty list.
    auto* values = dynamic_cast<HValues*>(folder->GetObject(name));
    std::string ids;
    // The iterator stays null when there is no list, and the loop condition tests it before asking
    // for a next value.
    for (HVectorIterator* it = values ? values->GetIterator() : nullptr; it && it->HasNext();)
        ids += (ids.empty() ? "" : " ") + Id(it->GetNext()->GetDWord());
    return ids;
}

// A named folder below the parent (0: the root), made as the system makes
// its own, without a rights check.
uint32_t MakeFolder(const char* name, uint32_t parentID = 0)
{
    return HCabinetLogic::CreateFolder(name, "", parentID, true);
}

// Rights that give only the user full control.
void OnlyFor(uint32_t folderID, uint32_t userID)
{
    HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
    auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
    // Rights are held in two ways: a user's or group's as a value under its id, the right named
    // "All" as a property. Both are cleared, otherwise an "All" left behind would still let others
    // in beside the one user set below.
    access->RemoveAllValues();
    access->RemoveAllProperties();
    access->SetValue(userID, HValue().SetInt(HAccess::kFull));
    // Folder rights already worked out are remembered apart from the entries changed here, so they
    // are dropped for later checks to use the new entries.
    HSharedFolder::ForgetResolvedAccess();
}

// A file of the folder, counted in its total.
uint32_t MakeFile(uint32_t folderID, const char* subject, uint32_t size)
{
    HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
    // The file joins the cabinet's file collection first and is then filled in and tied to its
    // folder. The checks are EXPECT and not ASSERT because a fatal assertion can stand only in a
    // function returning void, and this one returns the id.
    auto* file = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", HCabinetLogic::GetRoot()));
    EXPECT_EQ(HCabinetLogic::GetFiles()->Add(file), 1);
    file->SetProperty("Subject", subject);
    file->SetProperty("FileName", (std::string(subject) + ".txt").c_str());
    file->SetProperty("Size", static_cast<int32_t>(size));
    // The result is not used. The call is here so that the folder's "Files" end is there as a file
    // list before the relation below links the file into it.
    GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
    EXPECT_EQ(file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK), 1);
    // The folder's total is a stored number and not a sum taken when it is read, so it is raised
    // along with the new file.
    HCabinetLogic::AddFolderSize(folder, size, false);
    return file->GetID();
}

// The answer's folder id, "(none)" for no object.
std::string FolderAnswer(const HValue* answer)
{
    HObject* object = answer->GetObject();
    return object ? Id(object->GetID()) : "(none)";
}

const HValue* FileCall(const char* method, const std::vector<HValue>& arguments = {})
{
    // Called only from inside InRequest bodies, where File would not do: the caller needs the
    // answer as a value, to read an object's id or a request argument before the request ends. The
    // method finds its parameters in the current request, so the caller puts them there first.
    HArgs args;
    for (const HValue& value : arguments)
        args.Add(value);
    return GetQVSystem()->GetObject("Command")->GetObject("File")->Call(method, args);
}

HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

}  // namespace

// Drives the command object through two kinds of request: File performs the step under test as
// some actor and gives its answer as text, Admin prepares or reads back as the administrator.
// Request bodies return strings, so ids travel between requests as text and objects are looked up
// again in each one. The actor kUser is taro, whose membership in "Sales" matters to the
// subscription test.
class FileCommandFoldersTest : public CommandFixture {
protected:
    // The base class runs first, since the scratch directory and the user ids used below come from
    // it. Both stores are then written directly, with no request running, and closed before the
    // first request opens the cabinet. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        CommandFixture::SetUp();
        // The group "Sales", of which taro is a member.
        {
            // The inner block ends the life of this database object before the cabinet store is
            // created.
            HSQLiteDatabase main;
            HDatabaseException error(0);
            ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
            // The collection has to be in the store before the group can be added to it below.
            ASSERT_EQ(main.SetObject("Groups", main.CreateObject("Groups")), 1);
            HPersist* group = main.CreateObject("Group");
            ASSERT_EQ(InterfaceOf<HCollection>(main.GetObject("Groups"))->Add(group), 1);
            group->SetProperty("Name", "Sales");
            AddGroupMember(group, InterfaceOf<HCollection>(main.GetObject("Users"))->GetByID(userIDs["taro"]));
            // Read while the database is still open, because the group object belongs to it.
            salesID = group->GetID();
            ASSERT_TRUE(main.Commit(1));
            ASSERT_TRUE(main.Close(nullptr));
        }
        // The store gets nothing but a bare "Cabinet" object. Whatever else the tests find in it
        // was put there by their requests.
        HSQLiteDatabase cabinet;
        ASSERT_TRUE(cabinet.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(cabinet.SetObject("Cabinet", cabinet.CreateObject("Object")), 1);
        ASSERT_TRUE(cabinet.Commit(1));
        ASSERT_TRUE(cabinet.Close(nullptr));
        // The root folder exists once a page has shown the cabinet.
        Admin([] { return Id(HCabinetLogic::GetRootFolder()->GetID()); });
    }

    // One request as the administrator: setting up or reading back.
    std::string Admin(const std::function<std::string()>& body) { return InRequest(kAdmin, body); }
    // Command.File.<method> as the actor: its answer, "code <n>" for a refusal.
    std::string File(Actor actor, const char* method, const Parameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        // An answer without a value reads "(null)" and an object "(object)", which is why expected
        // answers are compared as strings throughout.
        return Answer(actor, "File", method, parameters, arguments);
    }
    // A folder made in a request of its own (0: below the root).
    uint32_t Folder(const char* name, uint32_t parentID = 0)
    {
        // The request body can hand back only text, so the new id goes through a string and is
        // turned into a number here for use in later requests.
        return static_cast<uint32_t>(std::stoul(Admin([&] { return Id(MakeFolder(name, parentID)); })));
    }
    // Folder 0 stands for the root folder. A folder that is not found reads as "", like an empty
    // property.
    std::string Stored(uint32_t folderID, const char* name)
    {
        return Admin([&] { return Text(HCabinetLogic::GetFolder(folderID), name); });
    }
    // Unlike Stored, this needs an existing folder, because the parent is read from it without a
    // check. "(none)" means that the folder is there but has no parent.
    std::string ParentID(uint32_t folderID)
    {
        return Admin([&] {
            HSharedFolder* parent = ParentOf(HCabinetLogic::GetFolder(folderID));
            return parent ? Id(parent->GetID()) : std::string("(none)");
        });
    }
    std::string RootID()
    {
        return Admin([] { return Id(HCabinetLogic::GetRootFolder()->GetID()); });
    }
    // Asks the set of folders for the id itself and does not go through GetFolder, for which 0
    // means the root.
    std::string Exists(uint32_t folderID)
    {
        return Admin([&] { return HCabinetLogic::GetFoldersSet()->ContainsID(folderID) ? "yes" : "no"; });
    }
    // A time stamp is reduced to the word "time", so a test can tell that a time was recorded
    // without depending on the clock. An unset value gives "(none)", and another value its text,
    // such as "-1" after a failed tree check.
    std::string Config(const char* name)
    {
        return Admin([&] {
            const HValue* value = GetGeneralSystem()->GetObject("Config")->GetProperty(name);
            if (value->IsEmpty())
                return std::string("(none)");
            return value->GetTag() == HValue::kTimeStamp ? std::string("time") : std::string(value->GetString());
        });
    }

    // Command.File.<method> with the program's script host, as a page runs it.
    static void CallWithHost(const char* method, const Parameters& parameters, const std::vector<HValue>& arguments)
    {
        // The host lives on this stack frame while a global pointer refers to it. The guard is
        // declared after the host and so is destroyed before it, which clears the pointer while
        // the host still exists, also when the call leaves by an exception.
        HQVScriptHost host;
        SetScriptHost(&host);
        struct Reset {
            ~Reset() { SetScriptHost(nullptr); }
        } reset;
        Call("File", method, parameters, arguments);
    }

    // Set by SetUp from the stored group. The tests pass it as "GID", as "G<id>" in "PID", and as
    // "UID", where it stands for the group's members.
    uint32_t salesID = 0;
};

// The three cases cover the ways a parent is selected: by nothing, which means the root, by a
// folder id, and by a group id. The answer is the id of the new folder, and the properties, the
// parent and the log are read back through it.
TEST_F(FileCommandFoldersTest, AddFolderMakesItBelowTheSelectedParentWithItsNameMemoAndLog)
{
    const uint32_t parent = Folder("Parent");
    const std::string root = RootID();
    struct {
        Parameters parameters;
        const char* name;
        const char* memo;
        std::string parentID;  // empty: the group's folder
    } cases[] = {
        {{{"Name", TextValue("Top")}, {"Memo", TextValue("first")}}, "Top", "first", root},
        {{{"FID", Int(static_cast<int32_t>(parent))}, {"Name", TextValue("Below")}}, "Below", "", Id(parent)},
        {{{"GID", Int(static_cast<int32_t>(salesID))}, {"Name", TextValue("Team")}}, "Team", "", ""},
    };
    for (const auto& c : cases) {
        const std::string answer = File(kUser, "AddFolder", c.parameters);
        // A refusal such as "code 10103" contains letters. It has to stop the test here, since the
        // conversion below would throw on it.
        ASSERT_EQ(answer.find_first_not_of("0123456789"), std::string::npos) << answer;
        const uint32_t id = static_cast<uint32_t>(std::stoul(answer));
        EXPECT_EQ(Stored(id, "Name"), c.name);
        EXPECT_EQ(Stored(id, "Memo"), c.memo);
        // The group's folder is looked up only after AddFolder has answered. Nothing earlier in
        // this test asks for it, so the command has to manage without a folder prepared for it.
        const std::string expectedParent =
            c.parentID.empty() ? Admin([&] { return Id(HCabinetLogic::GetGroupFolder(salesID)->GetID()); })
                               : c.parentID;
        EXPECT_EQ(ParentID(id), expectedParent) << answer;
        EXPECT_EQ(Admin([&] {
                      // The log is tested for existence and content before its head is taken. A
                      // missing or empty log yields "", which then fails against "Create".
                      auto* logs = InterfaceOf<HCollection>(HCabinetLogic::GetFolder(id)->GetObject("Logs"));
                      return logs && !logs->IsEmpty() ? Text(logs->GetHead(), "Command") : std::string();
                  }),
                  "Create");
    }
    // A folder needs a name.
    EXPECT_NE(File(kUser, "AddFolder", {{"Name", TextValue("  ")}}).find("code"), std::string::npos);
}

// A refusal could still leave traces, such as a folder made for a group that does not exist. The
// rows of the stores are therefore compared before and after, beside the answer.
TEST_F(FileCommandFoldersTest, AGroupThatIsGoneHasNoFolderToAddToOrSelect)
{
    const auto before = StoreRows();
    // One parameter set serves four methods and holds the name that AddFolder needs and the "All"
    // that SetFolderAccess needs for the root, so the missing group is what gets refused and not a
    // missing parameter.
    for (const char* method : {"AddFolder", "ModifyFolderMemo", "SubscribeFolder", "SetFolderAccess"})
        EXPECT_EQ(File(kAdmin, method, {{"GID", Int(9999)}, {"Name", TextValue("X")}, {"All", Int(100)}}),
                  "code 14907")
            << method;
    // Here the missing group is the destination of a move, written "G9999" in "PID", and not the
    // folder being selected.
    EXPECT_EQ(File(kAdmin, "ModifyFolder", {{"FID", Int(1)}, {"PID", TextValue("G9999")}, {"Name", TextValue("X")}}),
              "code 14907");
    EXPECT_EQ(StoreRows(), before);
    // The view setting of such a folder is quietly not kept.
    EXPECT_EQ(File(kUser, "SetViewOption", {{"GID", Int(9999)}, {"View", TextValue("list")}}), "(null)");
    // A setting that is kept answers "1", as the view option test shows. The null answer and the
    // unchanged rows together show that nothing was written.
    EXPECT_EQ(StoreRows(), before);
}

// The steps build on one another: A starts below the root beside B, with Child below A. It is
// moved below B, to the group's folder, to the root and back below B, and the parent is read back
// after each attempt.
TEST_F(FileCommandFoldersTest, ModifyFolderRenamesAndMovesButNeverBelowItself)
{
    const uint32_t a = Folder("A");
    const uint32_t b = Folder("B");
    const uint32_t child = Folder("Child", a);
    // Renamed and moved below B, the memo changed too.
    EXPECT_EQ(File(kUser, "ModifyFolder",
                   {{"FID", Int(static_cast<int32_t>(a))},
                    {"PID", Int(static_cast<int32_t>(b))},
                    {"Name", TextValue("A2")},
                    {"Memo", TextValue("moved")}}),
              "(null)");
    EXPECT_EQ(Stored(a, "Name"), "A2");
    EXPECT_EQ(Stored(a, "Memo"), "moved");
    EXPECT_EQ(ParentID(a), Id(b));
    // Below its own child: renamed, not moved.
    EXPECT_EQ(File(kUser, "ModifyFolder",
                   {{"FID", Int(static_cast<int32_t>(a))}, {"PID", Int(static_cast<int32_t>(child))}, {"Name", TextValue("A3")}}),
              "(null)");
    // The tree is still B, A, Child from top to bottom. Had the move been made, A would hang below
    // Child and Child below A, and neither would lead to the root any more.
    EXPECT_EQ(ParentID(a), Id(b));
    EXPECT_EQ(ParentID(child), Id(a));
    // An empty "PID" keeps the parent; "G<id>" is the group's folder.
    File(kUser, "ModifyFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"PID", TextValue("")}, {"Name", TextValue("A4")}});
    EXPECT_EQ(Stored(a, "Name"), "A4");
    // An empty text is not taken as 0, which would have moved the folder to the root.
    EXPECT_EQ(ParentID(a), Id(b));
    File(kUser, "ModifyFolder",
         {{"FID", Int(static_cast<int32_t>(a))}, {"PID", TextValue(("G" + Id(salesID)).c_str())}, {"Name", TextValue("A4")}});
    EXPECT_EQ(ParentID(a), Admin([&] { return Id(HCabinetLogic::GetGroupFolder(salesID)->GetID()); }));
    // "PID" 0 is the root folder.
    File(kUser, "ModifyFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"PID", Int(0)}, {"Name", TextValue("A4")}});
    EXPECT_EQ(ParentID(a), RootID());
    // A "PID" that names no folder moves nothing, and says so.
    File(kUser, "ModifyFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"PID", Int(static_cast<int32_t>(b))}, {"Name", TextValue("A4")}});
    // The snapshot is taken with A back below B, away from the root. If "below b" were read as the
    // number 0, A would move to the root and the checks on rows and parent would both fail.
    const auto before = StoreRows();
    EXPECT_EQ(File(kUser, "ModifyFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"PID", TextValue("below b")}, {"Name", TextValue("A5")}}),
              "code 10204");
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(ParentID(a), Id(b));
}

// ModifyFolderMemo picks its folder by "FID", then "GID", then the root, and answers null.
// ModifyFolderName takes the folder from "fCID" and answers "1" or "0".
TEST_F(FileCommandFoldersTest, MemoAndNameAreChangedOnTheFolderTheRequestSelects)
{
    const uint32_t a = Folder("A");
    // The group's folder is asked for beforehand because its id is needed for the comparison in
    // the second case.
    const std::string groupFolder = Admin([&] { return Id(HCabinetLogic::GetGroupFolder(salesID)->GetID()); });
    const uint32_t group = static_cast<uint32_t>(std::stoul(groupFolder));
    struct {
        Parameters parameters;
        uint32_t folder;  // 0: the root folder
    } cases[] = {
        {{{"FID", Int(static_cast<int32_t>(a))}, {"Memo", TextValue("on a")}}, a},
        {{{"GID", Int(static_cast<int32_t>(salesID))}, {"Memo", TextValue("on the group")}}, group},
        {{{"Memo", TextValue("on the root")}}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File(kAdmin, "ModifyFolderMemo", c.parameters), "(null)");
        // The expected memo is taken from the last parameter, so "Memo" has to stay at the end of
        // each case. The folder 0 of the last case makes Stored read the root.
        EXPECT_EQ(Stored(c.folder, "Memo"), c.parameters.back().second.GetString());
    }
    EXPECT_EQ(File(kUser, "ModifyFolderName", {{"fCID", Int(static_cast<int32_t>(a))}, {"Name", TextValue("Renamed")}}), "1");
    EXPECT_EQ(Stored(a, "Name"), "Renamed");
    // The root folder has no name to change.
    EXPECT_EQ(File(kAdmin, "ModifyFolderName", {{"fCID", Int(0)}, {"Name", TextValue("Root")}}), "0");
    // The "0" above is the whole refusal, with no error code, so the name is read back to see that
    // it is still empty.
    EXPECT_EQ(Stored(0, "Name"), "");
}

// The method answers null whether it deletes the folder or leaves it alone, so the answers prove
// nothing and the folders are looked up afterwards.
TEST_F(FileCommandFoldersTest, DeleteFolderRemovesOnlyAnEmptyFolderOtherThanTheRoot)
{
    const uint32_t empty = Folder("Empty");
    const uint32_t withFile = Folder("WithFile");
    const uint32_t withFolder = Folder("WithFolder");
    Folder("Inner", withFolder);
    Admin([&] { return Id(MakeFile(withFile, "one", 1)); });
    const std::string root = RootID();
    for (const uint32_t folder : {withFile, withFolder})
        EXPECT_EQ(File(kUser, "DeleteFolder", {{"FID", Int(static_cast<int32_t>(folder))}}), "(null)");
    // The root is tried by the administrator, so a lack of rights cannot be what keeps it.
    EXPECT_EQ(File(kAdmin, "DeleteFolder", {{"FID", Int(static_cast<int32_t>(std::stoul(root)))}}), "(null)");
    EXPECT_EQ(Exists(withFile), "yes");
    EXPECT_EQ(Exists(withFolder), "yes");
    // Compared by id, because asking for the root may itself make one: a bare check that some root
    // exists would pass even after a deletion.
    EXPECT_EQ(RootID(), root);
    EXPECT_EQ(File(kUser, "DeleteFolder", {{"FID", Int(static_cast<int32_t>(empty))}}), "(null)");
    EXPECT_EQ(Exists(empty), "no");
}

TEST_F(FileCommandFoldersTest, GetFolderFindsByIdThenGroupThenTheRootAndAnswersNoObjectForNone)
{
    const uint32_t a = Folder("A");
    const std::string root = RootID();
    // Asking here makes sure that the group's folder exists, since GetFolder only finds folders.
    const std::string group = Admin([&] { return Id(HCabinetLogic::GetGroupFolder(salesID)->GetID()); });
    // The first case names both a folder and a group, and the folder id wins. An id that leads
    // nowhere does not fall back to the root: 99999 as "FID" and 88888 as "GID" both give no
    // object, while naming nothing at all gives the root.
    struct {
        Parameters parameters;
        std::string folder;
    } cases[] = {
        {{{"FID", Int(static_cast<int32_t>(a))}, {"GID", Int(static_cast<int32_t>(salesID))}}, Id(a)},
        {{{"GID", Int(static_cast<int32_t>(salesID))}}, group},
        {{}, root},
        {{{"FID", Int(99999)}}, "(none)"},
        {{{"GID", Int(88888)}}, "(none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InRequest(kUser,
                            [&] {
                                // The parameters are entered by hand because File would reduce the
                                // returned folder to "(object)". With FileCall its id can be read
                                // while the request is still running.
                                for (const auto& [name, value] : c.parameters)
                                    GetRequestArgs().Add(name.c_str())->GetValue() = value;
                                return FolderAnswer(FileCall("GetFolder"));
                            }),
                  c.folder);
    }
    // A group without a folder gets none made by looking.
    EXPECT_EQ(Admin([] {
                  // The map of group folders is read directly. GetGroupFolder would not do for
                  // this check, since it can make the folder it is asked for.
                  auto* groups = InterfaceOf<HMap>(HCabinetLogic::GetRoot()->GetRelation("Groups", RELATION_MAP, nullptr));
                  return groups && groups->Lookup(Int(88888)) ? std::string("made") : std::string("none");
              }),
              "none");
}

TEST_F(FileCommandFoldersTest, GetHiddenFolderFindsAnApplicationsFolderByNameAndKey)
{
    const std::string keyed = Admin([] {
        HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder("Forum", 7);
        // The folder of key 0 is the application's own and 7 is the keyed one. Both are opened to
        // all, because the lookups below run as taro, who was given no right to them. The first is
        // looked up only after GetOrCreateHiddenFolder has run.
        for (HSharedFolder* open : {HCabinetLogic::FindHiddenFolder("Forum", 0), folder}) {
            auto* access = dynamic_cast<HAccess*>(GetChildObject(open, "Access", IFACE_TARGET, HAccess::kClassName));
            access->SetProperty("All", HAccess::kFull);
        }
        HSharedFolder::ForgetResolvedAccess();
        return Id(folder->GetID());
    });
    const auto hidden = [&](const char* name, int32_t key) {
        return InRequest(kUser, [&] { return FolderAnswer(FileCall("GetHiddenFolder", {TextValue(name), Int(key)})); });
    };
    EXPECT_EQ(hidden("Forum", 7), keyed);
    // The name is matched without regard to case, the key exactly: key 8 finds nothing although
    // "Forum" exists.
    EXPECT_EQ(hidden("forum", 7), keyed);
    EXPECT_EQ(hidden("Forum", 8), "(none)");
    EXPECT_EQ(hidden("Message", 7), "(none)");
}

TEST_F(FileCommandFoldersTest, ConvertGroupIDReadsOnlyAGFollowedByDigits)
{
    // "G12" gives "12", while a small g, a blank, a letter among the digits or no digits at all
    // give null. 99999999999 is above 4294967295, the largest 32-bit number, and gives null and
    // not a wrapped id. "G0" gives "0", so the text is converted without asking whether such a
    // group exists. The number 12 is refused because it is not a text.
    const struct {
        HValue argument;
        const char* answer;
    } cases[] = {
        {TextValue("G12"), "12"}, {TextValue("G"), "(null)"},    {TextValue("12"), "(null)"},
        {TextValue("g12"), "(null)"}, {TextValue("G1x"), "(null)"}, {TextValue("G 1"), "(null)"},
        {TextValue("G0"), "0"},    {TextValue("G99999999999"), "(null)"}, {Int(12), "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(File(kGuest, "ConvertGroupID", {}, {c.argument}), c.answer) << c.argument.GetString();
}

TEST_F(FileCommandFoldersTest, IsAvailableGroupFolderForExistingAndDeletedGroups)
{
    // Nothing in this test has asked for the folder of "Sales" before, and the answer is "1" all
    // the same. For a group that is not there the answer is null and not "0".
    EXPECT_EQ(File(kUser, "IsAvailableGroupFolder", {}, {Int(static_cast<int32_t>(salesID))}), "1");
    EXPECT_EQ(File(kUser, "IsAvailableGroupFolder", {}, {Int(9999)}), "(null)");
    EXPECT_EQ(File(kUser, "IsAvailableGroupFolder", {}, {Int(0)}), "(null)");
}

TEST_F(FileCommandFoldersTest, FolderAndTrashTotalsAreShownInMegabytesUpToAGigabyte)
{
    const uint32_t one = Folder("One");
    const uint32_t giga = Folder("Giga");
    const uint32_t below = Folder("Below", one);
    const uint32_t none = Folder("None");
    Admin([&] {
        MakeFile(one, "a", 1);
        // Large totals are written straight into the folders, so no files of that size are needed.
        HCabinetLogic::SetFolderOwnSize(HCabinetLogic::GetFolder(giga), 1073741824);
        HCabinetLogic::SetFolderOwnSize(HCabinetLogic::GetFolder(below), 3 * 1048576);
        return std::string();
    });
    // Megabytes are rounded up: 1 byte shows as "1MB", and with its sub-folder counted "One" holds
    // 1 + 3145728 bytes, just over 3 megabytes, and shows "4MB". An exact 3145728 stays "3MB" and
    // an empty folder "0MB". From 1073741824 bytes on the size is shown in gigabytes with two
    // decimals.
    const struct {
        uint32_t folder;
        int32_t recursive;
        const char* shown;
    } cases[] = {
        {one, 0, "1MB"}, {one, 1, "4MB"}, {giga, 0, "1.00GB"}, {none, 0, "0MB"}, {below, 1, "3MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(File(kUser, "GetFormattedFolderTotalSize", {}, {Int(static_cast<int32_t>(c.folder)), Int(c.recursive)}),
                  c.shown)
            << c.folder << " " << c.recursive;
    EXPECT_EQ(File(kUser, "GetFormattedTrushTotalSize"), "0MB");
    Admin([] {
        // The ull suffix makes the sum 64 bits wide. It is 5905580032 bytes, which no 32-bit
        // number holds, so the "5.50GB" below also shows that the stored size is not cut off.
        HCabinetLogic::SetTrashSize(5ull * 1073741824 + 1073741824 / 2);
        return std::string();
    });
    EXPECT_EQ(File(kUser, "GetFormattedTrushTotalSize"), "5.50GB");
}

// The folder is put into a state with only a "TotalSize" and neither of the two size parts. That
// counts as not normalized until NormalizeTotalSizeAll has run.
TEST_F(FileCommandFoldersTest, NormalizeTotalSizeAllSplitsOldTotalsAndRecountsThemFromTheFiles)
{
    const uint32_t old = Folder("Old");
    Admin([&] {
        // Called for its effect alone: the group's folder has to exist for the check by group id
        // further down.
        HCabinetLogic::GetGroupFolder(salesID);
        MakeFile(old, "a", 700);
        MakeFile(old, "b", 300);
        HSharedFolder* folder = HCabinetLogic::GetFolder(old);
        // The call names HTarget explicitly and so skips any override of the folder class,
        // removing the stored property itself.
        folder->HTarget::RemoveProperty("_FileSizeLowPart");
        folder->HTarget::RemoveProperty("_FileSizeHighPart");
        // The files add up to 1000, not 5. A total merely carried over from the old property would
        // show in the checks below.
        folder->SetProperty("TotalSize", 5);
        return std::string();
    });
    // The first argument is a group id and the second a folder id. With the group at 0 the folder
    // counts, and with both at 0 the root.
    EXPECT_EQ(File(kUser, "IsTotalSizeNormalized", {}, {Int(0), Int(static_cast<int32_t>(old))}), "0");
    EXPECT_EQ(File(kAdmin, "NormalizeTotalSizeAll"), "1");
    EXPECT_EQ(File(kUser, "IsTotalSizeNormalized", {}, {Int(0), Int(static_cast<int32_t>(old))}), "1");
    // The total is now 700 + 300 = 1000, counted from the files. It fits into the low part, so the
    // high part is 0.
    EXPECT_EQ(Stored(old, "_FileSizeLowPart"), "1000");
    EXPECT_EQ(Stored(old, "_FileSizeHighPart"), "0");
    // The group's folder, named by the group, and the root.
    EXPECT_EQ(File(kUser, "IsTotalSizeNormalized", {}, {Int(static_cast<int32_t>(salesID)), Int(0)}), "1");
    EXPECT_EQ(File(kUser, "IsTotalSizeNormalized", {}, {Int(0), Int(0)}), "1");
    // A group without a folder has no total, and asking makes no folder.
    const auto before = StoreRows();
    EXPECT_EQ(File(kUser, "IsTotalSizeNormalized", {}, {Int(4242), Int(0)}), "0");
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(FileCommandFoldersTest, SetViewOptionKeepsTheUsersOwnSettingsPerFolder)
{
    const uint32_t a = Folder("A");
    EXPECT_EQ(File(kUser, "SetViewOption",
                   {{"fCID", Int(static_cast<int32_t>(a))}, {"View", TextValue("icon")}, {"IconSize", TextValue("L")}}),
              "1");
    // An empty value keeps what is set.
    EXPECT_EQ(File(kUser, "SetViewOption", {{"fCID", Int(static_cast<int32_t>(a))}, {"View", TextValue("list")}}), "1");
    // The settings lie in the personal configuration of whoever makes the request, in a map keyed
    // by folder id. Reading as another actor therefore shows that actor's own settings, or
    // "(none)" without an entry.
    const auto setting = [&](Actor actor, const char* name) {
        return InRequest(actor, [&] {
            auto* folders = InterfaceOf<HMap>(HCabinetLogic::GetPersonalConfig()->GetObject("Folders"));
            HObject* entry = folders ? folders->Lookup(Int(static_cast<int32_t>(a))) : nullptr;
            return entry ? Text(entry, name) : std::string("(none)");
        });
    };
    EXPECT_EQ(setting(kUser, "View"), "list");
    // The second request carried no "IconSize", and the "L" of the first one stays.
    EXPECT_EQ(setting(kUser, "IconSize"), "L");
    EXPECT_EQ(setting(kAdmin, "View"), "(none)");
}

TEST_F(FileCommandFoldersTest, SubscriptionsOwnAndForcedAreKeptAndAnswered)
{
    const uint32_t a = Folder("A");
    const uint32_t child = Folder("Child", a);
    const int32_t taro = static_cast<int32_t>(userIDs["taro"]);
    const int32_t hanako = static_cast<int32_t>(userIDs["hanako"]);
    // The folder argument is an object and not an id, so it has to be fetched inside the same
    // request that makes the call. File takes arguments built beforehand and cannot serve here.
    const auto subscribed = [&](const char* method, uint32_t folder, int32_t user) {
        return InRequest(kUser, [&] {
            HObject* object = HCabinetLogic::GetFolder(folder);
            HValue value;
            value.SetObject(object);
            const HValue* answer = FileCall(method, {value, Int(user)});
            return answer->IsEmpty() ? std::string("(null)") : std::string(answer->GetString());
        });
    };
    // "Sub" 1 takes the sub-folders along. The later UnsubscribeFolder with "Sub" 0 leaves them
    // alone, so in the end taro is subscribed to Child but no longer to A.
    EXPECT_EQ(File(kUser, "SubscribeFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"Sub", Int(1)}}), "(null)");
    EXPECT_EQ(Admin([&] { return Listed(HCabinetLogic::GetFolder(a), "Subscribes"); }), Id(userIDs["taro"]));
    EXPECT_EQ(Admin([&] { return Listed(HCabinetLogic::GetFolder(child), "Subscribes"); }), Id(userIDs["taro"]));
    EXPECT_EQ(subscribed("IsSubscribedFolder", a, taro), "1");
    EXPECT_EQ(subscribed("IsSubscribedFolder", a, hanako), "0");
    EXPECT_EQ(File(kUser, "UnsubscribeFolder", {{"FID", Int(static_cast<int32_t>(a))}, {"Sub", Int(0)}}), "(null)");
    EXPECT_EQ(subscribed("IsSubscribedFolder", a, taro), "0");
    EXPECT_EQ(subscribed("IsSubscribedFolder", child, taro), "1");

    // Forced by the administrator: the listed users, or a group.
    EXPECT_EQ(File(kAdmin, "AdminSubscribeFolder", {{"UID", Int(hanako)}, {"UID", TextValue("x")}},
                   {Int(0), Int(static_cast<int32_t>(a))}),
              "(null)");
    // Of the two "UID" values sent, hanako's is kept and the unusable "x" is passed over without
    // failing the request. Child counts as forced too, although only A was named.
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", a, hanako), "1");
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", child, hanako), "1");
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", a, taro), "0");
    // Hanako never subscribed herself, so a forced subscription counts as a subscription in the
    // general question as well.
    EXPECT_EQ(subscribed("IsSubscribedFolder", a, hanako), "1");
    // A new call replaces the forced list and does not add to it: hanako drops out. The group's id
    // stands for its members, so taro is now forced although his own id is not listed.
    File(kAdmin, "AdminSubscribeFolder", {{"UID", Int(static_cast<int32_t>(salesID))}}, {Int(0), Int(static_cast<int32_t>(a))});
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", a, taro), "1");
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", a, hanako), "0");
    // Hanako is neither listed nor a member of "Sales", and a "UID" of 0 still reaches her.
    File(kAdmin, "AdminSubscribeFolder", {{"UID", Int(0)}}, {Int(0), Int(static_cast<int32_t>(a))});
    EXPECT_EQ(subscribed("IsForceSubscribedFolder", a, hanako), "1");

    // One argument, or a folder argument that is none: null.
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            // The folder object is a proper one, so the missing user argument
                            // alone is what makes the answer null.
                            HValue value;
                            value.SetObject(HCabinetLogic::GetFolder(a));
                            return FileCall("IsSubscribedFolder", {value})->IsEmpty() ? "(null)" : "answer";
                        }),
              "(null)");
    // The number 1 is refused although it looks like a folder id, because the method wants the
    // folder object.
    EXPECT_EQ(File(kUser, "IsSubscribedFolder", {}, {Int(1), Int(taro)}), "(null)");
    EXPECT_EQ(File(kUser, "IsForceSubscribedFolder", {}, {TextValue("A"), Int(taro)}), "(null)");
}

TEST_F(FileCommandFoldersTest, SetFolderAccessOfTheRootNeedsAllAndChangesTheRights)
{
    const uint32_t a = Folder("A");
    const auto before = StoreRows();
    // The parameter's name is a user id and its value the right. No "FID" is given, so the root is
    // meant, and naming a user without an "All" is refused there with 14925 before anything is
    // written.
    EXPECT_EQ(File(kAdmin, "SetFolderAccess", {{Id(userIDs["hanako"]), Int(100)}}), "code 14925");
    EXPECT_EQ(StoreRows(), before);
    // Taro loses A, then the root, and gets nothing by naming himself.
    EXPECT_EQ(File(kAdmin, "SetFolderAccess",
                   {{"FID", Int(static_cast<int32_t>(a))}, {"All", Int(0)}, {Id(userIDs["admin"]), Int(100)}}),
              "(null)");
    EXPECT_EQ(File(kUser, "GetFormattedFolderTotalSize", {}, {Int(static_cast<int32_t>(a)), Int(0)}), "code 10103");
    // Having lost the folder, taro cannot hand himself the rights back: the right to change access
    // is checked against the rights as they stand.
    EXPECT_EQ(File(kUser, "SetFolderAccess", {{"FID", Int(static_cast<int32_t>(a))}, {"All", Int(100)}}), "code 10103");
    // Now "All" is given, so the root accepts the change. A right of 10 is too little for adding a
    // folder, as the refusal below shows.
    EXPECT_EQ(File(kAdmin, "SetFolderAccess", {{"All", Int(10)}, {Id(userIDs["admin"]), Int(100)}}), "(null)");
    EXPECT_EQ(File(kUser, "AddFolder", {{"Name", TextValue("X")}}), "code 10103");
}

TEST_F(FileCommandFoldersTest, SizeLimitsKeepTheAttachmentLimitWithinTheStandardOne)
{
    // Both limits in one text, standard first. "0/" means a standard limit of 0 and no attachment
    // limit stored yet.
    const auto limits = [&] {
        return Admin([] {
            HObject* settings = GetGeneralSystem()->GetObject("Config")->GetObject("Cabinet");
            return settings ? Text(settings, "StandardFileLimit") + "/" + Text(settings, "AttachedFileLimit")
                            : std::string("/");
        });
    };
    // In order; each step on the limits the steps before left.
    const struct {
        const char* method;
        HValue value;
        const char* answer;
        const char* stored;
    } steps[] = {
        {"SetFileLimit", Int(0), "(null)", "0/"},
        {"SetFileLimit", Int(100), "code 10201", "0/"},  // no attachment limit yet
        {"SetAttachFileLimit", Int(200), "(null)", "0/200"},
        {"SetFileLimit", Int(100), "code 10201", "0/200"},
        {"SetFileLimit", Int(200), "(null)", "200/200"},
        {"SetAttachFileLimit", Int(300), "code 10201", "200/200"},
        {"SetAttachFileLimit", Int(0), "code 10201", "200/200"},
        {"SetAttachFileLimit", Int(50), "(null)", "200/50"},
        {"SetFileLimit", Int(2048001), "code 10201", "200/50"},
        {"SetFileLimit", Int(-1), "code 10201", "200/50"},
        {"SetFileLimit", TextValue("12kb"), "code 10201", "200/50"},
        {"SetFileLimit", Int(2048000), "(null)", "2048000/50"},
        {"SetFileLimit", Int(0), "(null)", "0/50"},
        {"SetAttachFileLimit", Int(2048000), "(null)", "0/2048000"},
    };
    for (const auto& step : steps) {
        // Each method reads its limit from a request parameter of its own, so the name is chosen
        // by the method of the step.
        const char* name = std::string(step.method) == "SetFileLimit" ? "StandardFileLimit" : "AttachedFileLimit";
        EXPECT_EQ(File(kAdmin, step.method, {{name, step.value}}), step.answer) << step.method << " " << step.value.GetString();
        EXPECT_EQ(limits(), step.stored) << step.method << " " << step.value.GetString();
    }
}

TEST_F(FileCommandFoldersTest, DeleteAllEmptiesAFolderAndAnswersWhetherWorkRemains)
{
    const uint32_t a = Folder("A");
    const uint32_t child = Folder("Child", a);
    Admin([&] {
        MakeFile(a, "one", 10);
        MakeFile(a, "two", 20);
        MakeFile(child, "three", 30);
        return std::string();
    });
    // A folder without a "Files" relation counts as holding 0 files.
    const auto files = [&](uint32_t folder) {
        return Admin([&] {
            auto* list = InterfaceOf<HCollection>(HCabinetLogic::GetFolder(folder)->GetRelation("Files", RELATION_LIST, nullptr));
            return Id(list ? list->GetCount() : 0);
        });
    };
    const auto before = StoreRows();
    // All three arguments are required, and two give code 301. In the next calls the count is
    // right but the folder is not: 99999 does not exist, and 0 is refused here and does not mean
    // the root as it does elsewhere.
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {Int(static_cast<int32_t>(a)), Int(0)}), "code 301");
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {Int(99999), Int(0), TextValue("")}), "code 14922");
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {Int(0), Int(1), TextValue("")}), "code 14922");
    EXPECT_EQ(StoreRows(), before);

    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            // The third argument names a request argument in which the method
                            // leaves a second result, so it is read in the same request. The first
                            // "0" is the answer, meaning that no work remains.
                            const HValue* answer = FileCall("DeleteAll", {Int(static_cast<int32_t>(a)), Int(0), TextValue("Left")});
                            return std::string(answer->GetString()) + " " + GetRequestArgs().GetValue("Left").GetString();
                        }),
              "0 0");
    EXPECT_EQ(files(a), "0");
    // Without recursion the sub-folder keeps its file.
    EXPECT_EQ(files(child), "1");
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {Int(static_cast<int32_t>(a)), Int(1), TextValue("")}), "0");
    // The count covers the whole cabinet, so the files are gone from the store and not just
    // unlinked from their folders.
    EXPECT_EQ(Admin([] { return Id(HCabinetLogic::GetFiles()->GetCount()); }), "0");
    // Recursion takes the emptied sub-folders too.
    EXPECT_EQ(Exists(child), "no");
    // The folder named in the call stays, even with recursion.
    EXPECT_EQ(Exists(a), "yes");
}

TEST_F(FileCommandFoldersTest, TreeChecksFindALoopRecordItAndTheRepairMendsIt)
{
    // Target takes no part in the loop. It stays connected to the root and later serves as the
    // folder given to the repair.
    const uint32_t target = Folder("Target");
    const uint32_t a = Folder("A");
    const uint32_t b = Folder("B", a);
    // A null answer means that no loop was found, and the configuration then records the time of
    // the check.
    EXPECT_EQ(File(kAdmin, "CheckHierarchy"), "(null)");
    EXPECT_EQ(Config("CheckHierarchy"), "time");
    EXPECT_EQ(File(kUser, "CheckHierarchyToRoot", {}, {Int(static_cast<int32_t>(b))}), "(null)");
    Admin([&] {
        HSharedFolder* folderA = HCabinetLogic::GetFolder(a);
        HSharedFolder* folderB = HCabinetLogic::GetFolder(b);
        // Prepares the "Folders" end of B, so that the new relation has a list to enter. The loop
        // is made directly on the relations because ModifyFolder does not move a folder below
        // itself.
        GetRelationObject(folderB, "Folders", RELATION_LIST, "Parent", "Relation");
        // The old link to the root goes first, so that A has a single parent. Afterwards A hangs
        // below B and B below A, and going up from either never reaches the root.
        folderA->RemoveRelation("Parent");
        EXPECT_EQ(folderA->AddRelation("Parent", folderB, "Folders", RELATION_LIST_LINK), 1);
        return std::string();
    });
    // Found loops answer "1", and "-1" takes the place of the recorded time. It stays until a
    // repair or a later check finds the tree in order.
    EXPECT_EQ(File(kAdmin, "CheckHierarchy"), "1");
    EXPECT_EQ(Config("CheckHierarchy"), "-1");
    EXPECT_EQ(File(kUser, "CheckHierarchyToRoot", {}, {Int(static_cast<int32_t>(b))}), "code 14923");
    // The repair needs a folder to work with. Without one it stops with code 301, and the record
    // of the loop stays as it was.
    EXPECT_EQ(File(kAdmin, "RepairHierarchy"), "code 301");
    EXPECT_EQ(Config("CheckHierarchy"), "-1");
    // The repair records the new time itself, as the next line reads it before CheckHierarchy runs
    // again.
    EXPECT_EQ(File(kAdmin, "RepairHierarchy", {}, {Int(static_cast<int32_t>(target))}), "1");
    EXPECT_EQ(Config("CheckHierarchy"), "time");
    EXPECT_EQ(File(kAdmin, "CheckHierarchy"), "(null)");
    // Both members of the former loop are followed upwards, since mending one link could leave the
    // other folder cut off.
    for (const uint32_t folder : {a, b})
        EXPECT_EQ(File(kUser, "CheckHierarchyToRoot", {}, {Int(static_cast<int32_t>(folder))}), "(null)");
}

TEST_F(FileCommandFoldersTest, DispatchReachesEveryFolderMethodInAnyCase)
{
    // The number beside a name is not always how many arguments the method reads: DeleteAll takes
    // three and RepairHierarchy one, yet both stand at 0. Called with too few they refuse with
    // code 301, whereas IsSubscribedFolder answers null.
    ExpectEveryNameInAnyCase("File", {
                                         {"AddFolder", 0},
                                         {"ModifyFolder", 0},
                                         {"ModifyFolderMemo", 0},
                                         {"DeleteFolder", 0},
                                         {"GetFolder", 0},
                                         {"GetHiddenFolder", 2},
                                         {"ConvertGroupID", 1},
                                         {"IsAvailableGroupFolder", 1},
                                         {"GetFormattedFolderTotalSize", 2},
                                         {"GetFormattedTrushTotalSize", 0},
                                         {"NormalizeTotalSizeAll", 0},
                                         {"IsTotalSizeNormalized", 2},
                                         {"SetViewOption", 0},
                                         {"SubscribeFolder", 0},
                                         {"UnsubscribeFolder", 0},
                                         {"AdminSubscribeFolder", 2},
                                         {"IsSubscribedFolder", 2},
                                         {"IsForceSubscribedFolder", 2},
                                         {"SetFolderAccess", 0},
                                         {"SetFileLimit", 0},
                                         {"SetAttachFileLimit", 0},
                                         {"ModifyFolderName", 0},
                                         {"DeleteAll", 0},
                                         {"CheckHierarchy", 0},
                                         {"CheckHierarchyToRoot", 1},
                                         {"RepairHierarchy", 0},
                                     });
    // Each name reaches its own handler: a guest is refused by those that
    // need a login, the pure conversion answers him.
    EXPECT_EQ(File(kGuest, "convertgroupid", {}, {TextValue("G5")}), "5");
    // Code 10102 is the refusal for want of a login, and 10104 below the one for a logged-in user
    // who is not an administrator.
    EXPECT_EQ(File(kGuest, "GETFOLDER"), "code 10102");
    EXPECT_EQ(File(kUser, "checkhierarchy"), "code 10104");
    // An argument of an unusable kind: null, nothing changed.
    const auto before = StoreRows();
    EXPECT_EQ(File(kAdmin, "AdminSubscribeFolder", {{"UID", Int(1)}}, {TextValue("x"), TextValue("y")}), "(null)");
    EXPECT_EQ(File(kUser, "IsSubscribedFolder", {}, {TextValue("x"), Int(1)}), "(null)");
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {TextValue("x"), Int(0), TextValue("")}), "(null)");
    // The kinds of the arguments are checked before the folder is looked up: folder 0 with a
    // usable flag gives code 14922 in the DeleteAll test, but with the text "no" as the flag the
    // answer is null.
    EXPECT_EQ(File(kAdmin, "DeleteAll", {}, {Int(0), TextValue("no"), TextValue("")}), "(null)");
    EXPECT_EQ(File(kAdmin, "RepairHierarchy", {}, {TextValue("x")}), "(null)");
    EXPECT_EQ(StoreRows(), before);
}

// Access: the folder "Secret" gives full control to the administrator
// alone; taro is the second user without its right.
TEST_F(FileCommandFoldersTest, AccessTableOfTheFolderMethods)
{
    const uint32_t secret = Folder("Secret");
    const uint32_t inner = Folder("Inner", secret);
    Admin([&] {
        // Only Secret is given rights here. Inner gets none of its own, so the refusals for Inner
        // show that its rights come from the folder above it.
        OnlyFor(secret, userIDs["admin"]);
        // Five bytes are enough for the total to show as "1MB", and they give DeleteAll a file to
        // remove.
        MakeFile(inner, "file", 5);
        return std::string();
    });
    const int32_t s = static_cast<int32_t>(secret);
    const int32_t i = static_cast<int32_t>(inner);
    const HValue uid = Int(static_cast<int32_t>(userIDs["taro"]));
    // A null admin answer stands for one that cannot be written down in advance, the id of a newly
    // made folder. Such a row is only checked for not being a refusal.
    struct Row {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* user;   // taro's refusal
        const char* admin;  // the answer to the administrator
    };
    // The rows run in order on the same stores, and the administrator's calls take effect.
    // DeleteAll has to come before DeleteFolder, because a folder that still holds a file is not
    // deleted. Code 10103 marks a missing right on the folder, 10104 a method for administrators.
    const std::vector<Row> rows = {
        {"AddFolder", {{"FID", Int(s)}, {"Name", TextValue("New")}}, {}, "code 10103", nullptr},
        {"ModifyFolder", {{"FID", Int(i)}, {"Name", TextValue("Renamed")}}, {}, "code 10103", "(null)"},
        {"ModifyFolderMemo", {{"FID", Int(i)}, {"Memo", TextValue("m")}}, {}, "code 10103", "(null)"},
        {"ModifyFolderName", {{"fCID", Int(i)}, {"Name", TextValue("Again")}}, {}, "code 10103", "1"},
        {"GetFolder", {{"FID", Int(s)}}, {}, "code 10103", "(object)"},
        {"GetFormattedFolderTotalSize", {}, {Int(i), Int(0)}, "code 10103", "1MB"},
        {"IsTotalSizeNormalized", {}, {Int(0), Int(i)}, "code 10103", "1"},
        {"SubscribeFolder", {{"FID", Int(i)}}, {}, "code 10103", "(null)"},
        {"UnsubscribeFolder", {{"FID", Int(i)}}, {}, "code 10103", "(null)"},
        {"SetFolderAccess", {{"FID", Int(i)}, {"All", Int(0)}, {Id(userIDs["admin"]), Int(100)}}, {}, "code 10103", "(null)"},
        {"AdminSubscribeFolder", {{"UID", uid}}, {Int(0), Int(i)}, "code 10104", "(null)"},
        {"SetFileLimit", {{"StandardFileLimit", Int(0)}}, {}, "code 10104", "(null)"},
        {"SetAttachFileLimit", {{"AttachedFileLimit", Int(10)}}, {}, "code 10104", "(null)"},
        {"NormalizeTotalSizeAll", {}, {}, "code 10104", "1"},
        {"CheckHierarchy", {}, {}, "code 10104", "(null)"},
        {"RepairHierarchy", {}, {Int(s)}, "code 10104", "1"},
        {"DeleteAll", {}, {Int(i), Int(0), TextValue("")}, "code 10104", "0"},
        {"DeleteFolder", {{"FID", Int(i)}}, {}, "code 10103", "(null)"},
    };
    for (const Row& row : rows) {
        // Taken anew for each row, since the administrator's call in the row before has changed
        // the stores.
        const auto before = StoreRows();
        // The guest and taro come before the administrator, so that both refusals are measured
        // against untouched stores.
        EXPECT_EQ(File(kGuest, row.method, row.parameters, row.arguments), "code 10102") << row.method;
        EXPECT_EQ(File(kUser, row.method, row.parameters, row.arguments), row.user) << row.method;
        EXPECT_EQ(StoreRows(), before) << row.method << ": a refusal changed a store";
        const std::string answer = File(kAdmin, row.method, row.parameters, row.arguments);
        if (row.admin)
            EXPECT_EQ(answer, row.admin) << row.method;
        else
            EXPECT_EQ(answer.find("code"), std::string::npos) << row.method << " " << answer;
    }
    // The last row emptied the inner folder and deleted it.
    EXPECT_EQ(Exists(inner), "no");
}

// What changes rights, forced subscriptions or limits, or deletes shared
// data, is refused to a link and to a form without the session's key.
TEST_F(FileCommandFoldersTest, ChangesOfRightsLimitsAndDeletionsNeedTheSessionsForm)
{
    // The first row gives the administrator full control of A while taking "All" away, so the
    // later rows can still work on it.
    const uint32_t a = Folder("A");
    // DeleteFolder acts only on a folder without content, so it gets one of its own, and the check
    // at the end can see it gone.
    const uint32_t empty = Folder("Empty");
    const int32_t ai = static_cast<int32_t>(a);
    const HValue uid = Int(static_cast<int32_t>(userIDs["taro"]));
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    } rows[] = {
        {"SetFolderAccess", {{"FID", Int(ai)}, {"All", Int(0)}, {Id(userIDs["admin"]), Int(100)}}, {}},
        {"AdminSubscribeFolder", {{"UID", uid}}, {Int(0), Int(ai)}},
        {"SetFileLimit", {{"StandardFileLimit", Int(0)}}, {}},
        {"SetAttachFileLimit", {{"AttachedFileLimit", Int(10)}}, {}},
        {"DeleteFolder", {{"FID", Int(static_cast<int32_t>(empty))}}, {}},
        {"DeleteAll", {}, {Int(ai), Int(1), TextValue("")}},
        {"RepairHierarchy", {}, {Int(ai)}},
    };
    for (const auto& row : rows) {
        // Every refused attempt of a row runs before the accepted one, so a single snapshot covers
        // them all.
        const auto before = StoreRows();
        EXPECT_EQ(File(kAdminWithoutForm, row.method, row.parameters, row.arguments), "code 14011") << row.method;
        // These requests run with the script host in place, as for a page, and give the error code
        // as a number. All of them have to end in the same 14011 as the call above.
        for (const Request forgery : kForgeries) {
            const int code = From(forgery, [&] { CallWithHost(row.method, row.parameters, row.arguments); });
            EXPECT_EQ(code, 14011) << row.method << " from " << kRequestNames[forgery];
        }
        EXPECT_EQ(StoreRows(), before) << row.method;
        // The same call with the session's key gives 0, so the refusals above came from the
        // missing key and not from the parameters or the rights.
        const int code = From(kPostWithKey, [&] { CallWithHost(row.method, row.parameters, row.arguments); });
        EXPECT_EQ(code, 0) << row.method << " with the session's form";
    }
    EXPECT_EQ(Exists(empty), "no");
}
