// The conversion chain against real store files: databases, templates and
// the catalogue root written in the older stored forms (the properties and
// levels those releases kept, written here with the plain object classes),
// converted through the last step only, then read back from the files
// after the stores were closed. A conversion killed at random moments in a
// child process leaves every store either in its old form or fully
// converted, and the next run completes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/OneStoreTestSystem.h"
#include "db/DBTestSupport.h"
#include "db/StoreIntegrity.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/convert/DBConvertHooks.h"
#include "QVObject/db/convert/HDBVanto80ToQuaden90.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/views/HDBView.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "QVObject/project/ProjectClasses.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

namespace fs = std::filesystem;

// The fixed time the tests run at, so time stamps and the budget do not depend on the real clock.
constexpr int32_t kNow = 1700000000;
// Stored as "Ver" in the main store's "Config". Being at least 9000, and with no connect flag set,
// it puts the fixture in connection mode 2.
constexpr int32_t kGroupwareVer = 10851;

using Fill = std::function<void(HSQLiteDatabase& store, HObject* inner)>;

// The child as the old release stored it; a list is no HTarget, so only
// its HObject face is answered for it.
HObject* MakeChild(HSQLiteDatabase& store, HObject* owner, const char* name, const char* className)
{
    // The child is attached as soon as it is made, and the caller fills it afterwards. The pointer
    // returned belongs to the store and ends with it.
    auto* child = dynamic_cast<HObject*>(store.CreateObject(className));
    EXPECT_EQ(owner->SetObject(name, child), 1) << name;
    return child;
}

HTarget* Make(HSQLiteDatabase& store, HObject* owner, const char* name, const char* className = "Object")
{
    // For children that are HTargets. For a list the cast gives null, so lists are made with
    // MakeChild.
    return dynamic_cast<HTarget*>(MakeChild(store, owner, name, className));
}

HTarget* Append(HSQLiteDatabase& store, HObject* list, const char* className = "Object")
{
    auto* member = dynamic_cast<HTarget*>(store.CreateObject(className));
    // The member is added before it is filled in; a refused add is reported but does not stop the
    // test.
    EXPECT_EQ(InterfaceOf<HCollection>(list)->Add(member), 1);
    return member;
}

// An access setting of the old releases: levels 10, 20, 30 and 100 for
// "All", "User", "Guest" and per id.
HTarget* OldAccess(HSQLiteDatabase& store, HObject* owner, const char* name, int all, int user, int guest,
                   std::vector<std::pair<uint32_t, int>> entries = {})
{
    HTarget* access = Make(store, owner, name, "DBAccess");
    // The qualified call goes to the plain base method and passes by whatever the access class
    // does with a level itself, so an old value such as 20 is stored as it stands.
    access->HTarget::SetProperty("All", all);
    // A level of 0 is not written at all, so the setting looks like one that never had the
    // property. "All" is written in any case.
    if (user)
        access->HTarget::SetProperty("User", user);
    if (guest)
        access->HTarget::SetProperty("Guest", guest);
    // Entries for single users or groups are numbered values of the record, keyed by the id, and
    // not named properties.
    for (const auto& [id, level] : entries)
        dynamic_cast<HRecord*>(access)->SetValue(id, HValue().SetInt(level));
    return access;
}

HVector* Items(HSQLiteDatabase& store, HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(MakeChild(store, owner, name, "Items"));
}

std::string Text(const HValue* value)
{
    // A missing value and an empty one both read as "-", so one table of expected texts can also
    // say that a property has to be gone.
    if (!value || value->IsEmpty())
        return "-";
    const char* text = value->GetString();
    return text ? text : "";
}

// The member of a collection by position; null past its end.
HObject* Member(HObject* list, int index)
{
    // Counts along the iterator from 0, so the position is the collection's own order. Something
    // that is no collection gives null, like an index past the end.
    auto* collection = InterfaceOf<HCollection>(list);
    int at = 0;
    for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext(); ++at) {
        HObject* member = it->GetNext();
        if (at == index)
            return member;
    }
    return nullptr;
}

// "A/B[1]/C": children by name, "[i]" the i-th member of that child list.
HObject* Find(HObject* from, const std::string& path)
{
    std::istringstream parts(path);
    std::string part;
    HObject* at = from;
    // Stops at the first step that finds nothing, so a path through a missing child ends in null
    // instead of going on from it.
    while (at && std::getline(parts, part, '/')) {
        const size_t open = part.find('[');
        if (open == std::string::npos) {
            at = at->GetObject(part.c_str());
        } else {
            // For "Fields[29]" the name is cut at the bracket, and stoi reads "29]" up to the
            // bracket, giving 29.
            at = Member(at->GetObject(part.substr(0, open).c_str()), std::stoi(part.substr(open + 1)));
        }
    }
    return at;
}

// A property's text, "#n" the record's numbered value, "@i" a vector's item.
std::string Read(HObject* from, const std::string& path, const std::string& name)
{
    HObject* object = path.empty() ? from : Find(from, path);
    // A missing object is told apart from a missing property: "(no View)" for the first, "-" for
    // the second. The tests rely on that to show that a child was removed.
    if (!object)
        return "(no " + path + ")";
    // Example: "#12" reads the entry for id 12 of an access setting. HasValue is asked first, and
    // the value is read through the base class so that the stored level comes back and not a
    // computed one.
    if (name[0] == '#') {
        auto* record = dynamic_cast<HRecord*>(object);
        const uint32_t id = static_cast<uint32_t>(std::stoul(name.substr(1)));
        return record && record->HasValue(id) ? Text(record->HRecord::GetValue(id)) : "-";
    }
    // "@1" is the second item of a vector; an index at or past the end reads as "-".
    if (name[0] == '@') {
        auto* vector = InterfaceOf<HVector>(object);
        const int32_t index = std::stoi(name.substr(1));
        return vector && index < vector->GetCount() ? Text(vector->GetAt(index)) : "-";
    }
    // "count" and "class" are answered here before the properties, so a property with one of these
    // names cannot be read this way. Something that is neither vector nor collection counts as -1.
    if (name == "count") {
        if (auto* vector = InterfaceOf<HVector>(object))
            return std::to_string(vector->GetCount());
        auto* collection = InterfaceOf<HCollection>(object);
        return std::to_string(collection ? collection->GetCount() : -1);
    }
    if (name == "class")
        return InterfaceOf<HPersist>(object)->ClassName();
    // An HTarget is read through the base getter, past any overriding one, so the text shows what
    // is in the store.
    return Text(dynamic_cast<HTarget*>(object) ? dynamic_cast<HTarget*>(object)->HTarget::GetProperty(name.c_str())
                                               : object->GetProperty(name.c_str()));
}

// Plays the part of the program around the converter: it keeps the catalogue in the main store,
// one file per database or template under data/db, and serves the open, close and id hooks from
// the map of open stores.
class DBConverterTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        // The new main store of mode 2 holds a project list.
        RegisterProjectClasses();
        // The hooks are static functions, so they find the running test through this pointer. It
        // has to be set before anything opens a database.
        s_self = this;
        SetNow(kNow);
        fs::create_directories(DataFolder() + "/db");
        HDBShellHooks& hooks = GetDBShellHooks();
        hooks.openDatabaseStore = &OpenFile;
        hooks.closeDatabase = &CloseFile;
        hooks.getDatabaseID = &FileIDOf;
        // The upgrade job runs the chain on the command line.
        hooks.isCommandLine = [] { return true; };
        config = AddRootChild(main, "Config");
        config->SetProperty("Ver", kGroupwareVer);
        // The catalogue's own version. While it is older than the last step the chain has work to
        // do; a finished run sets it to "9.0".
        db->SetProperty("Version", "2.0");
        templates = GetChildObject(db, "Templates", IFACE_COLLECTION, HDBTemplates::kClassName);
        // The connection mode is remembered once computed. "Ver" was only just written, so an
        // earlier answer must be dropped here, as after every later change of that setting.
        ForgetDBConnectMode();
        GetDBConvertHooks() = HDBConvertHooks();
    }
    void TearDown() override
    {
        // The stores left open by a test are closed while the fixture, and with it the directory
        // of their files, still exists.
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        ForgetDBConnectMode();
        GetDBConvertHooks() = HDBConvertHooks();
        SetNow(0);
        s_self = nullptr;
        DBTest::TearDown();
    }

    std::string DataFolder() { return scratch / "data"; }
    // The file bears the id of the catalogue element. Databases and templates share the folder,
    // and both get their ids from the main store, so their names cannot clash.
    std::string StoreFile(uint32_t id) { return DataFolder() + "/db/" + std::to_string(id) + ".dbmx"; }

    // A store file of an old release for the catalogue element.
    void WriteOldStore(uint32_t id, const char* version, const Fill& fill)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(StoreFile(id).c_str(), 3, nullptr)) << store.GetErrorText();
        HObject* inner = store.CreateObject("Object");
        // The inner object is put into the store before fill runs, so everything fill adds hangs
        // below "Database" already.
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        // A null version leaves the property out altogether.
        if (version)
            inner->SetProperty("Version", version);
        fill(store, inner);
        // Committed and closed, so that the conversion finds a finished file and opens it through
        // the hooks.
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    uint32_t OldDatabase(const char* name, const char* version, const Fill& fill = [](HSQLiteDatabase&, HObject*) {})
    {
        // Looked up each time: the kill test opens the main store anew.
        auto* entry = dynamic_cast<HDBDatabase*>(main.CreateObject(HDBDatabase::kClassName));
        // The entry is added to the catalogue before its file is written, because the file is
        // named after the entry's id. The id is what the callers keep, as it survives a reopening
        // of the main store.
        EXPECT_EQ(InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"))->Add(entry), 1);
        entry->SetProperty("Name", name);
        WriteOldStore(entry->GetID(), version, fill);
        return entry->GetID();
    }
    uint32_t OldTemplate(const char* name, const char* version, const Fill& fill)
    {
        auto* element = dynamic_cast<HDBTemplate*>(main.CreateObject(HDBTemplate::kClassName));
        // The same as for a database, but entered under "Templates", the second list the run goes
        // through.
        EXPECT_EQ(InterfaceOf<HCollection>(FindDBRoot()->GetObject("Templates"))->Add(element), 1);
        element->SetProperty("Name", name);
        WriteOldStore(element->GetID(), version, fill);
        return element->GetID();
    }
    HObject* Entry(uint32_t did) { return InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"))->GetByID(did); }

    // What the upgrade job does: the chain through its last step, then the
    // request's commit of the catalogue and, as the shell does once the
    // stores are committed, the file removals the request queued.
    uint32_t RunAndCommit(uint32_t resume = 0, int32_t start = 0, int32_t budget = 0)
    {
        // The answer is the id of the database or template to go on with, or 0 when the run went
        // through to its end.
        const uint32_t next = GetVanto80ToQuaden90().Run(resume, start, budget);
        // The commit comes before the removals. The other way round, a failed commit would leave a
        // catalogue that still needs files already deleted.
        EXPECT_TRUE(main.Commit(1)) << main.GetErrorText();
        RunQueuedRemovals();
        return next;
    }
    // The file removals the request queued, carried out.
    void RunQueuedRemovals()
    {
        const std::string remove = "remove ";
        // Only actions starting with "remove " are carried out; the rest is dropped by the clear
        // below. A file that is already gone is no error, as the answer of unlink is not looked
        // at.
        for (const std::string& action : system.actions.actions) {
            if (action.rfind(remove, 0) == 0)
                unlink(action.substr(remove.size()).c_str());
        }
        system.actions.actions.clear();
    }
    // One run in a child process with the main store committed, closed
    // and opened anew there: work is the run and its request's end, its
    // answer the child's exit code. With a span the child is killed after
    // a random part of up to one and a half spans; then the main store is
    // checked by Python and opened again here.
    void RunInChild(const std::function<int()>& work, std::mt19937& random, std::chrono::microseconds span)
    {
        const std::string mainPath = scratch / "main.odbx";
        // An SQLite connection must not be carried across a fork, so the store is closed first and
        // both processes open their own.
        ASSERT_TRUE(main.Commit(1) && main.Close(nullptr)) << main.GetErrorText();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Leaves through _exit on each path, so the child runs neither the remaining tests nor
            // the parent's cleanup. Code 4 says that the store would not open.
            if (!main.Open(mainPath.c_str(), 2, nullptr, 20, nullptr))
                _exit(4);
            ForgetDBConnectMode();
            _exit(work());
        }
        if (span.count() > 0) {
            // With a span of 200000 microseconds the delay lies between 0 and 300000. About two
            // thirds of the kills fall within the time of a measured run and the rest later, so
            // finished runs are met as well.
            std::uniform_int_distribution<long> delay(0, span.count() * 3 / 2);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            kill(child, SIGKILL);
        }
        int status = 0;
        // Waiting also makes certain that the child is gone, and its file locks with it, before
        // the store is looked at.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that was killed and one that ended with 0 are both accepted. Any other exit code
        // means the work itself failed.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        // Checked before the store is opened here, with a separate SQLite client and not the
        // classes under test.
        ASSERT_EQ(IntegrityInPython(mainPath), "ok");
        ASSERT_TRUE(main.Open(mainPath.c_str(), 2, nullptr, 20, nullptr)) << main.GetErrorText();
        ForgetDBConnectMode();
    }
    // Reads back what a store file holds, the store opened read-only.
    std::string Stored(uint32_t id, const std::string& path, const std::string& name)
    {
        // Uses its own reader and not the map of open stores, so the answer comes from the file
        // and not from objects a run may still hold in memory.
        HSQLiteDatabase reader;
        if (!reader.Open(StoreFile(id).c_str(), 1, nullptr, 1, nullptr))
            return "(no store)";
        const std::string answer = Read(reader.GetObject("Database"), path, name);
        reader.Close(nullptr);
        return answer;
    }
    // The catalogue as the main store file holds it.
    std::string Root(const std::string& path, const std::string& name)
    {
        return Read(FindDBRoot(), path, name);
    }
    std::vector<uint32_t> Broken(const char* name)
    {
        // A catalogue without the list gives an empty vector, so "nothing is broken" needs no case
        // of its own.
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HVector>(FindDBRoot()->GetObject(name));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            ids.push_back(list->GetAt(i)->GetDWord());
        return ids;
    }

    HTarget* config = nullptr;
    HObject* templates = nullptr;
    // The database stores opened by the hooks, by file id. The map owns them: the inner objects
    // handed out stay usable until the store is closed and its entry erased.
    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> open;

private:
    static HObject* OpenFile(uint32_t id, int mode)
    {
        // A store that is already open is reused whatever mode is asked for, so one file never has
        // two connections from these hooks.
        auto& open = s_self->open;
        if (auto found = open.find(id); found != open.end())
            return found->second->GetObject("Database");
        // A missing file is answered with null, which is how the failure test makes a database
        // that cannot be converted.
        if (!fs::exists(s_self->StoreFile(id)))
            return nullptr;
        auto store = std::make_unique<HSQLiteDatabase>();
        if (!store->Open(s_self->StoreFile(id).c_str(), mode == 1 ? 1 : 2, nullptr, 1, nullptr))
            return nullptr;
        HObject* inner = store->GetObject("Database");
        // Only a store that opened gets into the map. The object returned lives as long as this
        // entry.
        open[id] = std::move(store);
        return inner;
    }
    static int CloseFile(uint32_t id)
    {
        // Answers 0 for a store that is not open, 1 after closing. The entry is erased, so the
        // next use opens the file again.
        auto found = s_self->open.find(id);
        if (found == s_self->open.end())
            return 0;
        found->second->Close(nullptr);
        s_self->open.erase(found);
        return 1;
    }
    static uint32_t FileIDOf(HObject* object) { return IDOfStoreHolding(s_self->open, object); }

    static inline DBConverterTest* s_self = nullptr;
};

// The database of the oldest layout the chain knows, as its release kept it.
void FillOldest(HSQLiteDatabase& store, HObject* inner, uint32_t ownerID, std::vector<uint32_t>& fids)
{
    // The levels are chosen to cover both joining and translating: "All" 10 becomes 1, "User" 20
    // becomes 3, the higher one wins as "All", and the owner's 30 becomes 7.
    OldAccess(store, inner, "Access", 10, 20, 10, {{ownerID, 30}});
    HObject* fields = MakeChild(store, inner, "Fields", "DBFields");
    for (const char* type : {"String", "Number", "Date"}) {
        HTarget* field = Append(store, fields, "DBField");
        field->SetProperty("Type", type);
        // The ids are handed back through fids, in the order String, Number, Date, because the
        // expected values name fields by id.
        fids.push_back(field->GetID());
    }
    // The levels 20 and 100 on the two fields are both expected to come out as 3.
    OldAccess(store, Member(fields, 1), "Access", 20, 0, 0);
    OldAccess(store, Member(fields, 2), "Access", 100, 0, 0);
    HTarget* view = Make(store, inner, "View");
    view->SetProperty("Name", "一覧");
    HVector* listed = Items(store, view, "FIDs");
    // Listed as Date, then String, against the order of the field list. The converted view has to
    // hold String first, which shows that the order was changed and not just copied.
    listed->Add(IdValue(fids[2]));
    listed->Add(IdValue(fids[0]));
    HTarget* form = Make(store, inner, "FormView");
    Items(store, form, "FIDs")->Add(IdValue(fids[1]));
    // Kept at the database itself in this layout; after the conversion it is found under
    // "Customize".
    inner->SetProperty("TotalCount", 1);
    HTarget* notification = Make(store, inner, "Notification");
    // Two event flags are set, so two conditions are expected, one for adding and one for
    // deleting. Subject, footer, receivers and fields were shared by the events.
    notification->SetProperty("AddRecord", 1);
    notification->SetProperty("DeleteRecord", 1);
    notification->SetProperty("Event", 1);
    notification->SetProperty("Record", 1);
    notification->SetProperty("Footer", "-- 受付係");
    HVector* addresses = Items(store, notification, "Addresses");
    // A user id and a mail address stand in the same list, both as text. The conversion has to
    // tell them apart and put them under "UIDs" and "Addresses".
    addresses->Add(HValue().SetString(std::to_string(ownerID).c_str()));
    addresses->Add(HValue().SetString("desk@example.com"));
    Items(store, notification, "FIDs")->Add(IdValue(fids[0]));
    HTarget* customize = Make(store, inner, "Customize");
    customize->SetProperty("Advanced", 1);
    customize->SetProperty("Memo", "on");
    HTarget* defaults = Make(store, inner, "Default", "DBDefault");
    // Different numbers for users and guests show which one survives: "Rows" must end up as 20,
    // the users' value.
    Make(store, defaults, "User")->SetProperty("Rows", 20);
    Make(store, defaults, "Guest")->SetProperty("Rows", 5);
}

// One run meets a store of every kind: layouts from 2.0 to 7, which are converted, a version the
// chain does not know, one that needs nothing, and one that is too new. The files are then
// compared with one table.
TEST_F(DBConverterTest, DatabasesOfEveryOlderLayoutReadBackConverted)
{
    std::vector<uint32_t> fids;
    const uint32_t ownerID = owner->GetID();
    const uint32_t oldest = OldDatabase("Orders", "2.0", [&](HSQLiteDatabase& store, HObject* inner) {
        FillOldest(store, inner, ownerID, fids);
    });
    // This setting lies in the catalogue and not in the database's own file, so it is read from
    // the main store at the end.
    OldAccess(main, Entry(oldest), "EditAccess", 10, 0, 10);
    // Version 5 sits right on a boundary between steps. The number of menu entries at the end
    // shows which steps ran: two here, but only one for 5.1 below.
    const uint32_t five = OldDatabase("Five", "5", [](HSQLiteDatabase& store, HObject* inner) {
        Items(store, Make(store, inner, "Customize"), "Menus")->Add(HValue().SetString("csv"));
        OldAccess(store, inner, "Access", 1, 3, 1);
    });
    const uint32_t fiveOne = OldDatabase("FiveOne", "5.1", [](HSQLiteDatabase& store, HObject* inner) {
        Items(store, Make(store, inner, "Customize"), "Menus")->Add(HValue().SetString("csv"));
    });
    // The versions 5.5 and 11 are refused and listed as broken, while 10.8 is left alone without
    // being listed.
    const uint32_t between = OldDatabase("Between", "5.5");
    const uint32_t current = OldDatabase("Current", "10.8");
    const uint32_t newer = OldDatabase("Newer", "11");
    const uint32_t seven = OldTemplate("Seven", "7", [](HSQLiteDatabase& store, HObject* inner) {
        Make(store, inner, "Customize")->SetProperty("Memo", "on");
        MakeChild(store, inner, "CreateTimeIndex", "DWordMap");
    });
    // The top folder of the catalogue, read back below as "Folders[0]".
    OldAccess(main, root, "Access", 10, 20, 10);
    ASSERT_TRUE(main.Commit(1));

    // The answer 0 means the run reached its end although two databases were refused on the way.
    EXPECT_EQ(RunAndCommit(), 0u);

    // From here on the name stands for the owner's id as text and hides the fixture's user object.
    const std::string owner = std::to_string(ownerID);
    const std::string f0 = std::to_string(fids[0]), f1 = std::to_string(fids[1]), f2 = std::to_string(fids[2]);
    struct Case {
        uint32_t id;
        std::string path;
        std::string name;
        std::string expected;
    } cases[] = {
        {oldest, "", "Version", "9.0"},
        {oldest, "", "Quaden", "1"},
        // 10 -> 1, 20 -> 3 joined into "All", "Guest" gone, 30 -> 7.
        {oldest, "Access", "All", "3"},
        {oldest, "Access", "User", "-"},
        {oldest, "Access", "Guest", "-"},
        {oldest, "Access", "#" + owner, "7"},
        {oldest, "Fields[1]/Access", "All", "3"},
        {oldest, "Fields[2]/Access", "All", "3"},
        // The single view became the view list's first, its fields in the
        // order of the field list; the inner's "VID" went into "Default".
        {oldest, "View", "class", "(no View)"},
        {oldest, "Views", "count", "1"},
        {oldest, "Views[0]", "Name", "一覧"},
        {oldest, "Views[0]/FIDs", "@0", f0},
        {oldest, "Views[0]/FIDs", "@1", f2},
        {oldest, "FormViews", "class", "DBFormViews"},
        {oldest, "FormViews[0]", "Name", "標準入力ビュー"},
        {oldest, "FormViews[0]", "CTime", "1"},
        {oldest, "FormViews[0]/FIDs", "@0", f1},
        {oldest, "Customize", "TotalCount", "1"},
        {oldest, "Customize", "Advanced", "-"},
        {oldest, "Customize", "FieldLayout", "on"},
        {oldest, "Customize", "LibDetail", "on"},
        {oldest, "Customize/Menus", "@0", "csv"},
        {oldest, "Customize/Menus", "@3", "lookup"},
        {oldest, "Customize/Menus", "@4", "recordcopy"},
        {oldest, "Customize/Menus", "@5", "feed"},
        {oldest, "Customize/Menus", "count", "6"},
        // The old flags became one condition per event.
        {oldest, "Notification", "AddRecord", "-"},
        {oldest, "Notification", "Footer", "-"},
        {oldest, "Notification/Conditions", "count", "2"},
        {oldest, "Notification/Conditions[0]", "Name", "レコード追加"},
        {oldest, "Notification/Conditions[0]", "Type", "1"},
        {oldest, "Notification/Conditions[0]", "Event", "1"},
        {oldest, "Notification/Conditions[0]", "Record", "1"},
        {oldest, "Notification/Conditions[0]", "Subject", "[Quaden] %L - %E"},
        {oldest, "Notification/Conditions[0]", "Footer", "-- 受付係"},
        {oldest, "Notification/Conditions[0]/UIDs", "@0", owner},
        {oldest, "Notification/Conditions[0]/Addresses", "@0", "desk@example.com"},
        {oldest, "Notification/Conditions[0]/FIDs", "@0", f0},
        {oldest, "Notification/Conditions[1]", "Name", "レコード削除"},
        {oldest, "Notification/Conditions[1]", "Type", "3"},
        {oldest, "Notification/Conditions[1]", "Record", "-"},
        // The per-user defaults are everybody's now.
        {oldest, "Default", "Rows", "20"},
        {oldest, "Default/User", "class", "(no Default/User)"},
        {oldest, "Default/Guest", "class", "(no Default/Guest)"},
        {oldest, "AdvancedAccess", "class", "DBAdvancedAccess"},
        // At 5 only the steps after 5 run: "feed" comes, "recordcopy" not.
        {five, "", "Version", "9.0"},
        {five, "Customize/Menus", "count", "2"},
        {five, "Customize/Menus", "@1", "feed"},
        {five, "Access", "All", "3"},
        {five, "Access", "User", "-"},
        {five, "Access", "Guest", "-"},
        {fiveOne, "", "Version", "9.0"},
        {fiveOne, "Customize/Menus", "count", "1"},
        // Refused stores keep what they held.
        {between, "", "Version", "5.5"},
        {between, "", "Quaden", "-"},
        {newer, "", "Version", "11"},
        {current, "", "Version", "10.8"},
        {current, "", "Quaden", "-"},
        {seven, "", "Version", "9.0"},
        {seven, "Customize", "LibDetail", "on"},
        {seven, "", "RepairedCreateTimeIndex", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.id, c.path, c.name), c.expected) << c.id << " " << c.path << " " << c.name;

    // Listed in the order of the catalogue. The current database is not among them, although its
    // file was not changed either.
    EXPECT_EQ(Broken("BrokenDBs"), (std::vector<uint32_t>{between, newer}));
    EXPECT_TRUE(Broken("BrokenTemplates").empty());
    const struct {
        std::string path;
        std::string name;
        std::string expected;
    } rootCases[] = {
        {"", "Version", "9.0"},
        {"", "RepairedAllCreateTimeIndex", "1"},
        {"", "BrokenRoot", "-"},
        {"Folders[0]/Access", "All", "3"},
        {"Folders[0]/Access", "User", "-"},
        {"Folders[0]/Access", "Guest", "-"},
        {"System/AccessCreate", "All", "3"},
        {"Convert/Result", "NotifyURL", "1"},
    };
    for (const auto& c : rootCases)
        EXPECT_EQ(Root(c.path, c.name), c.expected) << c.path << " " << c.name;
    // Level 10 alone becomes 1. There was no "User" level here that could have raised it, unlike
    // in the database's own setting.
    EXPECT_EQ(Read(Entry(oldest), "EditAccess", "All"), "1");
    EXPECT_EQ(Read(Entry(oldest), "EditAccess", "Guest"), "-");
}

TEST_F(DBConverterTest, ASecondRunChangesNothing)
{
    const uint32_t did = OldDatabase("Orders", "4", [](HSQLiteDatabase& store, HObject* inner) {
        // These levels are already on the new scale, so only the joining is left to do: 1 and 3
        // give "All" 3.
        OldAccess(store, inner, "Access", 1, 3, 1);
    });
    ASSERT_TRUE(main.Commit(1));
    RunAndCommit();
    const std::string stamped = Stored(did, "", "MTime");
    // An hour later, so that a store stamped again by the second run would show another "MTime"
    // than the first.
    SetNow(kNow + 3600);
    RunAndCommit();
    // The converted store kept its stamp, and the levels were not translated a second time.
    EXPECT_EQ(Stored(did, "", "MTime"), stamped);
    EXPECT_EQ(Stored(did, "Access", "All"), "3");
    EXPECT_EQ(Root("", "Version"), "9.0");
}

// A number column that showed negative numbers in red keeps that look as a
// condition format with the column's own cell, font and style; a text
// column keeps its flag. A menu entry whose view or query is gone shows all
// records.
TEST_F(DBConverterTest, TheOldRedFlagBecomesAConditionFormatAndLostMenuReferencesAreReset)
{
    uint32_t number = 0, calc = 0, text = 0, viewID = 0, kept = 0, lost = 0;
    const uint32_t did = OldDatabase("Orders", "4", [&](HSQLiteDatabase& store, HObject* inner) {
        HObject* fields = MakeChild(store, inner, "Fields", "DBFields");
        // Lets the loop hand each new field's id to the variable of its type, so the checks can
        // name the fields later.
        uint32_t* ids[] = {&number, &calc, &text};
        const char* types[] = {"Number", "Calc", "String"};
        for (int i = 0; i < 3; ++i) {
            HTarget* field = Append(store, fields, "DBField");
            field->SetProperty("Type", types[i]);
            *ids[i] = field->GetID();
        }
        HTarget* view = Append(store, MakeChild(store, inner, "Views", "DBViews"), "DBView");
        viewID = view->GetID();
        HObject* formats = MakeChild(store, view, "Formats", "DWordMap");
        for (uint32_t fid : {number, calc, text}) {
            auto* entry = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            // The formats are keyed by field id, one entry per column.
            ASSERT_TRUE(InterfaceOf<HMap>(formats)->Add(HValue().SetInt(static_cast<int32_t>(fid)), entry));
            entry->SetProperty("Red", 1);
            Make(store, entry, "Cell")->SetProperty("BgColor", "#eeeeee");
            // The Calc column gets size 0 and no bold, the others size 3 and bold. Two different
            // looks show that each condition takes over its own column's settings.
            Make(store, entry, "Font")->SetProperty("Size", fid == calc ? 0 : 3);
            Make(store, entry, "Style")->SetProperty("Bold", fid == calc ? 0 : 1);
        }
        HObject* scripts = MakeChild(store, inner, "Scripts", "DBScripts");
        HTarget* keeps = Append(store, scripts, "DBScript");
        keeps->SetProperty("View", static_cast<int>(viewID));
        kept = keeps->GetID();
        HTarget* loses = Append(store, scripts, "DBScript");
        // No view has this id, and query 77 does not exist either, so both references of this
        // entry are lost.
        loses->SetProperty("View", static_cast<int>(viewID + 100));
        loses->SetProperty("Query", 77);
        lost = loses->GetID();
    });
    ASSERT_TRUE(main.Commit(1));
    RunAndCommit();

    // Opened by hand and not through Stored, because the checks need the typed view, format and
    // script objects and these live only as long as the reader is open.
    HSQLiteDatabase reader;
    ASSERT_TRUE(reader.Open(StoreFile(did).c_str(), 1, nullptr, 1, nullptr));
    HObject* inner = reader.GetObject("Database");
    HDBViews* views = FindViews(inner);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    ASSERT_NE(view, nullptr);
    const struct {
        uint32_t fid;
        int32_t size;
        bool bold;
    } numbers[] = {{number, 3, true}, {calc, 0, false}};
    // Number and Calc columns both have their flag replaced; the text column is checked apart
    // below.
    for (const auto& c : numbers) {
        HTarget* format = view->FindFieldFormatByID(c.fid);
        ASSERT_NE(format, nullptr);
        EXPECT_TRUE(format->GetProperty("Red")->IsEmpty()) << c.fid;
        auto* conditions = dynamic_cast<HDBConditionFormats*>(format->GetObject("Conditions"));
        ASSERT_NE(conditions, nullptr) << c.fid;
        // Exactly one condition, which together with the checks below says: this column, less
        // than, 0, shown in red.
        ASSERT_EQ(InterfaceOf<HCollection>(conditions)->GetCount(), 1) << c.fid;
        auto* red = dynamic_cast<HDBConditionFormat*>(Member(conditions, 0));
        ASSERT_NE(red, nullptr);
        EXPECT_STREQ(red->GetName(), "マイナスは赤字にする");
        EXPECT_EQ(red->GetFID()->GetDWord(), c.fid);
        EXPECT_EQ(red->GetValue()->GetInt(), 0);
        // The 0 has to be a stored value, since the comparison "less than" is made against it.
        EXPECT_FALSE(red->GetValue()->IsEmpty());
        EXPECT_EQ(Text(red->GetProperty("Expr")), "LT");
        EXPECT_STREQ(red->GetBgColor(), "#eeeeee");
        EXPECT_EQ(red->GetSize(), c.size);
        EXPECT_EQ(red->GetBold(), c.bold);
        EXPECT_FALSE(red->GetItalic());
        EXPECT_FALSE(red->GetUnderline());
        EXPECT_STREQ(red->GetColor(), "#ff0000");
    }
    HTarget* textFormat = view->FindFieldFormatByID(text);
    ASSERT_NE(textFormat, nullptr);
    // A text column has no negative numbers to compare, so the flag stays and no condition list is
    // made.
    EXPECT_EQ(textFormat->GetProperty("Red")->GetInt(), 1);
    EXPECT_EQ(textFormat->GetObject("Conditions"), nullptr);

    HDBScripts* scripts = FindScripts(inner);
    ASSERT_NE(scripts, nullptr);
    // The reference that still has its view is kept, so the reset is no general clearing of the
    // entries.
    EXPECT_EQ(scripts->GetScript(kept)->GetView(), viewID);
    EXPECT_EQ(scripts->GetScript(lost)->GetView(), 0u);
    EXPECT_EQ(scripts->GetScript(lost)->GetQuery(), 0u);
    reader.Close(nullptr);
}

TEST_F(DBConverterTest, ABudgetStopsBeforeADatabaseAndTheResumeFinishesFromIt)
{
    std::vector<uint32_t> ids;
    // The order of creation is the order of the run, so ids[0] is the first database it comes to.
    for (const char* name : {"A", "B", "C", "D"})
        ids.push_back(OldDatabase(name, "8"));
    const uint32_t element = OldTemplate("T", "8", [](HSQLiteDatabase&, HObject*) {});
    ASSERT_TRUE(main.Commit(1));
    // 61 seconds used of 60 before the first database: it is the resume
    // point and nothing is converted.
    EXPECT_EQ(RunAndCommit(0, GetNow() - 61, 60), ids[0]);
    // The budget is looked at before a database is begun, not in the middle of one, so no store is
    // left half done.
    for (uint32_t id : ids)
        EXPECT_EQ(Stored(id, "", "Version"), "8");
    // The catalogue keeps its old version while databases are outstanding, otherwise the next run
    // would take it for finished.
    EXPECT_EQ(Root("", "Version"), "2.0");
    // A template id as the resume point skips every database.
    EXPECT_EQ(RunAndCommit(element, GetNow(), 60), 0u);
    EXPECT_EQ(Stored(element, "", "Version"), "9.0");
    // The run began at the template, so the databases in front of it were passed over even though
    // the answer was 0. The caller has to hand back the very id it was given.
    EXPECT_EQ(Stored(ids[0], "", "Version"), "8");
    // From the third on.
    SetNow(kNow);
    // The previous run reached its end and marked the catalogue as converted, so the old version
    // is put back to give the next run something to do.
    db = dynamic_cast<HTarget*>(FindDBRoot());
    db->SetProperty("Version", "2.0");
    EXPECT_EQ(RunAndCommit(ids[2], GetNow(), 60), 0u);
    // With ids[2] as the resume point, the second database is skipped, while the third and the
    // fourth are converted; the resume point itself is included.
    EXPECT_EQ(Stored(ids[1], "", "Version"), "8");
    EXPECT_EQ(Stored(ids[2], "", "Version"), "9.0");
    EXPECT_EQ(Stored(ids[3], "", "Version"), "9.0");
}

TEST_F(DBConverterTest, ADatabaseThatFailsIsListedAndTheNextIsConverted)
{
    const uint32_t missing = OldDatabase("Gone", "8");
    // The catalogue entry stays while its file is gone, so opening the store fails during the run.
    fs::remove(StoreFile(missing));
    // Made after the missing one and therefore reached later, which shows that the failure did not
    // end the run.
    const uint32_t next = OldDatabase("Next", "8");
    const uint32_t gone = OldTemplate("GoneTemplate", "8", [](HSQLiteDatabase&, HObject*) {});
    fs::remove(StoreFile(gone));
    ASSERT_TRUE(main.Commit(1));
    // Failures are written to the broken lists and do not change the answer, which is 0 as for a
    // full success.
    EXPECT_EQ(RunAndCommit(), 0u);
    EXPECT_EQ(Broken("BrokenDBs"), std::vector<uint32_t>{missing});
    EXPECT_EQ(Broken("BrokenTemplates"), std::vector<uint32_t>{gone});
    EXPECT_EQ(Stored(next, "", "Version"), "9.0");
}

TEST_F(DBConverterTest, TheCreationTimeIndexIsRepairedOnce)
{
    const uint32_t did = OldDatabase("Orders", "8", [](HSQLiteDatabase& store, HObject* inner) {
        // The index is there but empty, as a database whose index may need the repair.
        MakeChild(store, inner, "CreateTimeIndex", "DWordMap");
    });
    ASSERT_TRUE(main.Commit(1));
    RunAndCommit();
    EXPECT_EQ(Stored(did, "", "RepairedCreateTimeIndex"), "1");
    HObject* inner = GetDatabaseInner(did, 0);
    // Set back to 8 while the mark of the repair stays, so the second run goes through the last
    // step again and meets an index already repaired.
    inner->SetProperty("Version", "8");
    // A property the conversion does not know. Finding it again shows that the second run worked
    // on this very store and kept its content.
    inner->SetProperty("Marker", 1);
    CommitAndCloseDatabase(did);
    // Without this the catalogue would count as converted and the second run would have nothing to
    // do.
    dynamic_cast<HTarget*>(FindDBRoot())->SetProperty("Version", "8");
    RunAndCommit();
    EXPECT_EQ(Stored(did, "", "RepairedCreateTimeIndex"), "1");
    EXPECT_EQ(Stored(did, "", "Marker"), "1");
}

TEST_F(DBConverterTest, TheConnectionModeFollowsTheVersionsAndTheFolder)
{
    const std::string here = DataFolder();
    struct Case {
        int32_t ver;  // 0: no "Ver"
        // The flag decides between the modes on either side of version 9000: 9000 gives 1 with it
        // and 2 without, 8999 gives 3 or 4 with it and 5 without.
        int connect;
        // Matters only below 9000 with the flag set. Empty or the test's own data folder, with or
        // without slashes at its end, gives 3; another folder gives 4.
        std::string folder;
        int32_t mode;
    } cases[] = {
        {9000, 1, "", 1},
        {10851, 0, "", 2},
        {8999, 1, "", 3},
        {8999, 1, here + "//", 3},
        {8999, 1, here, 3},
        {8999, 1, "/elsewhere/tx5/data", 4},
        {8999, 0, "/elsewhere", 5},
        {0, 0, "", 5},
    };
    for (const Case& c : cases) {
        if (c.ver)
            config->SetProperty("Ver", c.ver);
        else
            config->RemoveProperty("Ver");
        db->SetProperty("ConnectQuaden", c.connect);
        db->SetProperty("ConnectDir", c.folder.c_str());
        // The computing function is called directly and not the remembering one, so each row is
        // judged by the settings just written.
        EXPECT_EQ(ComputeDBConnectMode(), c.mode) << c.ver << " " << c.connect << " " << c.folder;
    }
}

TEST_F(DBConverterTest, ModeFiveTranslatesTheStandAloneIdsAndDropsTheUnknown)
{
    // Below 9000 and without the connect flag, which is mode 5: ids in the databases still refer
    // to the old product's own user store.
    config->SetProperty("Ver", 8000);
    uint32_t known = 0, unknown = 0, group = 0;
    {
        HSQLiteDatabase users;
        ASSERT_TRUE(users.Create((DataFolder() + "/dbuser.odbx").c_str(), 3, nullptr));
        auto* list = AddRootChild<HContainerList>(users, "Users", "List");
        auto* groupList = AddRootChild<HContainerList>(users, "Groups", "List");
        HTarget* a = Append(users, list);
        // Users are matched by account. The owner and the first old user share one, so the old id
        // has to become the owner's.
        owner->SetProperty("Account", "owner-account");
        a->SetProperty("Account", "owner-account");
        HTarget* b = Append(users, list);
        // No user of the groupware has this account, so its entries have to disappear and must not
        // be kept under the old number.
        b->SetProperty("Account", "nobody-here");
        HTarget* g = Append(users, groupList);
        // Groups are matched by name; this is the name of the fixture's group sales.
        g->SetProperty("Name", "sales");
        known = a->GetID();
        unknown = b->GetID();
        group = g->GetID();
        ASSERT_TRUE(users.Commit(1) && users.Close(nullptr));
    }
    const uint32_t did = OldDatabase("Orders", "8", [&](HSQLiteDatabase& store, HObject* inner) {
        OldAccess(store, inner, "Access", 1, 0, 0, {{known, 7}, {unknown, 1}, {group, 3}});
        // Three entries, of which the one with the unknown user goes. The one with only a mail
        // address has no id to translate and has to stay, which leaves a count of 2.
        HObject* admitted = MakeChild(store, Make(store, inner, "MailRecord"), "Admitted", "List");
        Append(store, admitted)->SetProperty("UID", known);
        Append(store, admitted)->SetProperty("UID", unknown);
        Append(store, admitted)->SetProperty("Address", "desk@example.com");
        HTarget* field = Append(store, MakeChild(store, inner, "Fields", "DBFields"), "DBField");
        field->SetProperty("Type", "User");
        HVector* uids = Items(store, field, "UIDs");
        for (uint32_t id : {known, unknown, group})
            uids->Add(IdValue(id));
    });
    ASSERT_TRUE(main.Commit(1));
    RunAndCommit();
    // The expected ids are those of the groupware's objects, not the ones written into the old
    // store.
    const std::string ownerID = std::to_string(owner->GetID());
    const std::string salesID = std::to_string(sales->GetID());
    struct Case {
        std::string path;
        std::string name;
        std::string expected;
    } cases[] = {
        {"Access", "#" + ownerID, "7"},
        {"Access", "#" + salesID, "3"},
        {"Access", "#" + std::to_string(unknown), "-"},
        {"MailRecord/Admitted", "count", "2"},
        {"MailRecord/Admitted[0]", "UID", ownerID},
        {"MailRecord/Admitted[1]", "Address", "desk@example.com"},
        {"MailRecord/Access", "class", "DBAccess"},
        {"Fields[0]/UIDs", "count", "2"},
        {"Fields[0]/UIDs", "@0", ownerID},
        {"Fields[0]/UIDs", "@1", salesID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stored(did, c.path, c.name), c.expected) << c.path << " " << c.name;
    // The user store was only read; in this mode it is no longer needed.
    EXPECT_FALSE(fs::exists(DataFolder() + "/dbuser.odbx"));
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadWholeFile(const std::string& path)
{
    // A file that does not exist reads as an empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store file whose root child "Marker" is named so.
void WriteMarkedStore(const std::string& path, const char* marker)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
    // The name tells the files apart after they were moved or renamed: wherever "main" is found,
    // the old main store ended up there.
    Make(store, store.GetRoot(), "Marker")->SetProperty("Name", marker);
    ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
}

// The stand-alone product's user store: its users (one with a password
// change date), and its own "DBUser".
void WriteStandAloneUserStore(const std::string& path)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
    Make(store, store.GetRoot(), "Marker")->SetProperty("Name", "users");
    HObject* users = MakeChild(store, store.GetRoot(), "Users", "List");
    HTarget* user = Append(store, users);
    user->SetProperty("Account", "alice");
    // The old form of the password's age. After the takeover it must be gone and
    // "_PasswordTimeStamp" set in its place.
    HDateTime changed = HDateTime::None();
    changed.Set(2020, 4, 1, 9, 30, 0, 0);
    user->SetProperty("PasswordChangeDate", HValue().SetDateTime(changed));
    MakeChild(store, store.GetRoot(), "Groups", "List");
    // Belongs to the old product alone. It has to be missing from the new main store but still
    // present in the backup of the user store.
    Make(store, store.GetRoot(), "DBUser");
    ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
}

// What a store file holds under the path (see Read); "(no store)" when it
// does not open.
std::string StoreText(const std::string& path, const std::string& object, const std::string& name)
{
    HSQLiteDatabase reader;
    // The existence check comes first, so a missing file is answered at once. Unlike Stored, which
    // starts at "Database", the path here starts at the root of the store.
    if (!fs::exists(path) || !reader.Open(path.c_str(), 1, nullptr, 1, nullptr))
        return "(no store)";
    const std::string answer = Read(reader.GetRoot(), object, name);
    reader.Close(nullptr);
    return answer;
}

// Mode 2: the stand-alone product's user store takes the main store's place
// and its administrator file becomes the administration's. What is in the
// way makes the step fail, and then nothing of the old product is deleted.
TEST_F(DBConverterTest, ModeTwoDeletesTheOldFilesOnlyOnceTheyWereTakenOver)
{
    struct Case {
        // The user store and the administrator file are taken over independently: in three of the
        // rows the first fails while the second still succeeds, and in the last row it is the
        // other way round.
        const char* label;
        bool bindClose;
        std::string blockedBackup;  // a directory in the way of this backup
        bool adminThere;
        bool userStoreTaken;
        bool adminTaken;
    } cases[] = {
        {"all taken over", true, "", false, true, true},
        {"main store not given up", false, "", false, false, true},
        {"main store backup in the way", true, "quaden.odbx.bak", false, false, true},
        {"user store backup in the way", true, "dbuser.odbx.bak", false, false, true},
        {"administration file there", true, "", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts with an empty data folder, since the one before left moved files,
        // backups or blocking directories in it.
        fs::remove_all(DataFolder());
        fs::create_directories(DataFolder() + "/db");
        const std::string folder = DataFolder();
        WriteStandAloneUserStore(folder + "/dbuser.odbx");
        WriteMarkedStore(folder + "/quaden.odbx", "main");
        WriteFile(folder + "/dbadmin", "old administrators");
        if (c.adminThere)
            WriteFile(folder + "/admin", "administrators");
        // The directory holds another one, so it can be neither overwritten by a file nor removed
        // by a simple delete, and the backup cannot be made.
        if (!c.blockedBackup.empty())
            fs::create_directories(folder + "/" + c.blockedBackup + "/inside");
        // The plus sign turns the lambda into a plain function pointer, which gives both branches
        // of the condition a common type. A null hook stands for a program that cannot give up its
        // main store.
        GetDBConvertHooks().closeMainStore = c.bindClose ? +[] { return true; } : nullptr;
        db = dynamic_cast<HTarget*>(FindDBRoot());
        // The last case marked the catalogue as converted, so the version is set back for each
        // one.
        db->SetProperty("Version", "8");
        ForgetDBConnectMode();
        ASSERT_EQ(GetDBConnectMode(), 2);
        EXPECT_EQ(RunAndCommit(), 0u);
        // The new main store is prepared under a name of its own. Neither it nor its journal may
        // be left over, whether the step succeeded or not.
        for (const char* made : {"/quaden.odbx.new", "/quaden.odbx.new-journal"})
            EXPECT_FALSE(fs::exists(folder + made)) << made;
        if (c.userStoreTaken) {
            // The user store with the groupware's children and the kept
            // settings of the main store (the fixture's), made anew.
            const std::string taken = folder + "/quaden.odbx";
            EXPECT_EQ(IntegrityInPython(taken), "ok");
            EXPECT_EQ(StoreText(taken, "Marker", "Name"), "users");
            EXPECT_EQ(StoreText(taken, "Config", "Ver"), std::to_string(kGroupwareVer));
            for (const char* child : {"Quaden", "FacilityGroups", "Facilities", "Bookmark", "Projects"})
                EXPECT_NE(StoreText(taken, child, "class"), "(no " + std::string(child) + ")") << child;
            EXPECT_EQ(StoreText(taken, "DBUser", "class"), "(no DBUser)");
            EXPECT_EQ(StoreText(taken, "Users[0]", "PasswordChangeDate"), "-");
            EXPECT_NE(StoreText(taken, "Users[0]", "_PasswordTimeStamp"), "-");
            // Both originals are kept as backups in the state they had before: the old main store,
            // and the user store still with its "DBUser".
            EXPECT_EQ(StoreText(folder + "/quaden.odbx.bak", "Marker", "Name"), "main");
            EXPECT_EQ(StoreText(folder + "/dbuser.odbx.bak", "Marker", "Name"), "users");
            EXPECT_EQ(StoreText(folder + "/dbuser.odbx.bak", "DBUser", "class"), "Object");
            EXPECT_FALSE(fs::exists(folder + "/dbuser.odbx"));
            EXPECT_EQ(Root("Convert/Result", "UserGroup"), "1");
        } else {
            // After a failure both files are still in their places under their own names, and no
            // result is noted, so a later run can try again.
            EXPECT_EQ(StoreText(folder + "/dbuser.odbx", "Marker", "Name"), "users");
            EXPECT_EQ(StoreText(folder + "/quaden.odbx", "Marker", "Name"), "main");
            EXPECT_EQ(Root("Convert/Result", "UserGroup"), "-");
        }
        if (c.adminTaken) {
            EXPECT_EQ(ReadWholeFile(folder + "/admin"), "old administrators");
            EXPECT_FALSE(fs::exists(folder + "/dbadmin"));
        } else {
            // The administration file that was already there wins. The old one is neither merged
            // into it nor deleted.
            EXPECT_EQ(ReadWholeFile(folder + "/dbadmin"), "old administrators");
            EXPECT_EQ(ReadWholeFile(folder + "/admin"), "administrators");
        }
        // The noted results would otherwise carry over and let the next case find "UserGroup"
        // without having earned it.
        dynamic_cast<HTarget*>(FindDBRoot())->RemoveObject("Convert");
    }
}

} // namespace

// Killed at random moments, a run leaves each database store sound and in
// its old form or wholly converted, the catalogue unchanged until the run
// is through, and the next run completes.
class DBConverterKillTest : public DBConverterTest {
protected:
    std::vector<uint32_t> MakeOldDatabases()
    {
        std::vector<uint32_t> ids;
        // Six databases with 40 fields each, enough work for a kill to fall between two databases
        // or inside one.
        for (int n = 0; n < 6; ++n) {
            ids.push_back(OldDatabase(("D" + std::to_string(n)).c_str(), "2.0", [](HSQLiteDatabase& store,
                                                                                  HObject* inner) {
                OldAccess(store, inner, "Access", 10, 20, 10);
                HObject* fields = MakeChild(store, inner, "Fields", "DBFields");
                for (int i = 0; i < 40; ++i)
                    OldAccess(store, Append(store, fields, "DBField"), "Access", 20, 0, 10);
                Make(store, inner, "View")->SetProperty("Name", "一覧");
            }));
        }
        return ids;
    }
    // "old", "new" or what is wrong, per database; the soundness of the file
    // as Python's sqlite3 module finds it, when asked.
    std::string StateOf(uint32_t id, bool checkFile = false)
    {
        if (checkFile && IntegrityInPython(StoreFile(id)) != "ok")
            return "damaged";
        // Looks at several places of one store: the version, the database's access, the last of
        // the 40 fields and the views. A conversion cut off in the middle would show old values in
        // some and new ones in others.
        const std::string version = Stored(id, "", "Version");
        const std::string all = Stored(id, "Access", "All");
        const std::string field = Stored(id, "Fields[39]/Access", "All");
        const std::string views = Stored(id, "Views", "count");
        // Old means that every one of them is untouched and the mark of the new product is
        // missing.
        if (version == "2.0" && all == "10" && field == "20" && views == "(no Views)" && Stored(id, "", "Quaden") == "-")
            return "old";
        if (version == "9.0" && all == "3" && field == "3" && views == "1" && Stored(id, "View", "class") == "(no View)")
            return "new";
        // Any mixture is returned with its values, so a failing check shows what the store looked
        // like.
        return "half " + version + " " + all + " " + field + " " + views;
    }
};

TEST_F(DBConverterKillTest, AKilledRunLeavesEveryStoreOldOrWhollyNewAndTheNextRunCompletes)
{
    // A fixed seed gives the same delays as parts of the span on each execution. Where a kill
    // falls still depends on the speed of the machine.
    std::mt19937 random(20261228);
    // A whole run's time, to spread the kills over it.
    auto measure = [&] {
        const std::vector<uint32_t> ids = MakeOldDatabases();
        // Set here because the measured run needs a catalogue that still counts as old.
        dynamic_cast<HTarget*>(FindDBRoot())->SetProperty("Version", "2.0");
        EXPECT_TRUE(main.Commit(1));
        const auto start = std::chrono::steady_clock::now();
        RunAndCommit();
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    };
    const auto whole = measure();
    ASSERT_GT(whole.count(), 0);
    int killedHalfWay = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The stores of the last round are closed before the databases are replaced, so that no
        // open connection is carried into the child's fork.
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        auto* list = InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"));
        // Only the new databases are left in the catalogue, so the counts below concern this round
        // alone.
        list->RemoveAll();
        dynamic_cast<HTarget*>(FindDBRoot())->RemoveObject("BrokenDBs");
        dynamic_cast<HTarget*>(FindDBRoot())->RemoveObject("Convert");
        dynamic_cast<HTarget*>(FindDBRoot())->SetProperty("Version", "2.0");
        const std::vector<uint32_t> ids = MakeOldDatabases();
        // An ASSERT inside the helper only returns from the helper. The wrapper ends the test as
        // well, so it does not go on with a main store that may not be open.
        ASSERT_NO_FATAL_FAILURE(RunInChild(
            [&] {
                GetVanto80ToQuaden90().Run(0, 0, 0);
                // Commit(1) outside the request's final phase only writes
                // into the open transaction, which _exit would drop.
                return main.CommitNow() ? 0 : 2;
            },
            random, whole));
        const std::string rootVersion = Root("", "Version");
        int converted = 0;
        for (uint32_t id : ids) {
            // The file is checked for damage here too, since the kill may have come in the middle
            // of a write.
            const std::string state = StateOf(id, true);
            EXPECT_TRUE(state == "old" || state == "new") << id << ": " << state;
            converted += state == "new";
        }
        // The catalogue may say "9.0" only if every database is converted. In the other case it
        // must be wholly unchanged, without any noted result.
        if (rootVersion == "9.0") {
            EXPECT_EQ(converted, static_cast<int>(ids.size()));
        } else {
            EXPECT_EQ(rootVersion, "2.0");
            EXPECT_EQ(Root("Convert/Result", "NotifyURL"), "(no Convert/Result)");
            // Counts the rounds in which some database was already new while the catalogue was
            // still old, the situation this test is about.
            killedHalfWay += converted > 0;
        }
        // The next run has to cope with a mixture of converted and old stores and bring all of
        // them to the same state.
        EXPECT_EQ(RunAndCommit(), 0u);
        for (uint32_t id : ids)
            EXPECT_EQ(StateOf(id), "new") << id;
        EXPECT_EQ(Root("", "Version"), "9.0");
        EXPECT_TRUE(Broken("BrokenDBs").empty());
    }
    // The kills did fall inside runs, not only before or after them.
    EXPECT_GT(killedHalfWay, 0);
}


// Mode 5 killed at random moments: the stand-alone product's user store,
// which the run needs to translate the old ids, stays until the root is
// written as converted; every store stays sound and the next run
// completes with the ids translated, also when a run stopped just before
// its commit.
class DBConverterModeFiveKillTest : public DBConverterKillTest {
protected:
    void SetUp() override
    {
        DBConverterKillTest::SetUp();
        // Below 9000 and without the connect flag, so the run works in mode 5.
        config->SetProperty("Ver", 8000);
        owner->SetProperty("Account", "owner-account");
        // The stores are closed and opened anew: ids, not objects, are kept.
        ownerID = owner->GetID();
        // RunInChild closes the main store and opens it again, after which the objects owner and
        // sales can no longer be used.
        salesID = sales->GetID();
        ASSERT_TRUE(main.Commit(1));
    }
    // The user store of the stand-alone product: the owner's account, one
    // without a groupware user and the group "sales"; ids far from the
    // groupware's.
    void WriteUserStore()
    {
        HSQLiteDatabase users;
        const std::string path = DataFolder() + "/dbuser.odbx";
        // An earlier round may have left the file there, or a finished run may have removed it;
        // each round starts with a new one.
        fs::remove(path);
        ASSERT_TRUE(users.Create(path.c_str(), 3, nullptr));
        auto* list = AddRootChild<HContainerList>(users, "Users", "List");
        auto* groupList = AddRootChild<HContainerList>(users, "Groups", "List");
        // These objects only use up ids, so that the users and groups made next get ids above 200.
        // An id that was not translated then cannot pass for a groupware id.
        for (int i = 0; i < 200; ++i)
            users.CreateObject("Object");
        HTarget* known = Append(users, list);
        known->SetProperty("Account", "owner-account");
        HTarget* stranger = Append(users, list);
        stranger->SetProperty("Account", "nobody-here");
        HTarget* group = Append(users, groupList);
        group->SetProperty("Name", "sales");
        knownID = known->GetID();
        strangerID = stranger->GetID();
        groupID = group->GetID();
        ASSERT_TRUE(users.Commit(1) && users.Close(nullptr));
        // The second file that may only go once the run is written. The test looks for it together
        // with the user store.
        WriteFile(DataFolder() + "/dbadmin", "old administrators");
    }
    std::vector<std::pair<uint32_t, int>> OldEntries() const
    {
        // The levels differ, so a mix-up would show: the known user has 7, the one without a match
        // 1 and the group 3.
        return {{knownID, 7}, {strangerID, 1}, {groupID, 3}};
    }
    // Databases, their catalogue entries, a folder and the root's create
    // right, every access setting naming the old ids.
    std::vector<uint32_t> MakeModeFiveData()
    {
        // Comes first, because OldEntries uses the ids that this call sets.
        WriteUserStore();
        std::vector<uint32_t> ids;
        for (int n = 0; n < 4; ++n) {
            ids.push_back(OldDatabase(("D" + std::to_string(n)).c_str(), "8", [&](HSQLiteDatabase& store,
                                                                                  HObject* inner) {
                OldAccess(store, inner, "Access", 1, 0, 0, OldEntries());
                HObject* fields = MakeChild(store, inner, "Fields", "DBFields");
                // Thirty fields with the same entries make the translation long enough to be
                // interrupted, and the last one serves as the check that it got to the end.
                for (int i = 0; i < 30; ++i)
                    OldAccess(store, Append(store, fields, "DBField"), "Access", 1, 0, 0, OldEntries());
            }));
            OldAccess(main, Entry(ids.back()), "EditAccess", 1, 0, 0, OldEntries());
        }
        HObject* root = FindDBRoot();
        HObject* folder = Member(root->GetObject("Folders"), 0);
        // The folder's setting was translated in an earlier round, so it is replaced by one that
        // names the old ids.
        folder->RemoveObject("Access");
        OldAccess(main, folder, "Access", 1, 0, 0, OldEntries());
        root->RemoveObject("System");
        OldAccess(main, Make(main, root, "System"), "AccessCreate", 1, 0, 0, OldEntries());
        dynamic_cast<HTarget*>(root)->SetProperty("Version", "8");
        return ids;
    }
    // The old ids' entries of one setting as the groupware's, or what is
    // wrong.
    std::string Translated(HObject* from, const std::string& path)
    {
        // The four places are the owner's level, the group's level and the two old user ids. The
        // first two have to carry the levels of their old ids, the other two have to be gone.
        const std::string expected = "7 3 - -";
        const std::string found = Read(from, path, "#" + std::to_string(ownerID)) + " " +
                                  Read(from, path, "#" + std::to_string(salesID)) + " " +
                                  Read(from, path, "#" + std::to_string(knownID)) + " " +
                                  Read(from, path, "#" + std::to_string(strangerID));
        return found == expected ? "translated" : path + ": " + found;
    }
    std::string StoreState(uint32_t id)
    {
        if (IntegrityInPython(StoreFile(id)) != "ok")
            return "damaged";
        const std::string version = Stored(id, "", "Version");
        // An untouched store still has the known user's 7 under the old id, in the database's
        // setting and in that of the last field.
        const std::string known = Stored(id, "Access", "#" + std::to_string(knownID));
        const std::string last = Stored(id, "Fields[29]/Access", "#" + std::to_string(knownID));
        if (version == "8" && known == "7" && last == "7")
            return "old";
        HSQLiteDatabase reader;
        if (version != "9.0" || !reader.Open(StoreFile(id).c_str(), 1, nullptr, 1, nullptr))
            return "half " + version;
        HObject* inner = reader.GetObject("Database");
        // Version 9.0 alone is not enough: the first and the last setting must both be translated
        // for the store to count as new.
        std::string state = Translated(inner, "Access");
        if (state == "translated")
            state = Translated(inner, "Fields[29]/Access");
        reader.Close(nullptr);
        return state == "translated" ? "new" : state;
    }
    // The catalogue's settings once the root is converted.
    void ExpectCatalogueTranslated(const std::vector<uint32_t>& ids)
    {
        HObject* root = FindDBRoot();
        for (uint32_t id : ids)
            EXPECT_EQ(Translated(Entry(id), "EditAccess"), "translated") << id;
        EXPECT_EQ(Translated(root, "Folders[0]/Access"), "translated");
        EXPECT_EQ(Translated(root, "System/AccessCreate"), "translated");
    }

    uint32_t ownerID = 0;
    uint32_t salesID = 0;
    uint32_t knownID = 0;
    uint32_t strangerID = 0;
    uint32_t groupID = 0;
};

TEST_F(DBConverterModeFiveKillTest, AKilledRunKeepsTheUserStoreUntilTheRootIsWrittenAndTheNextRunTranslates)
{
    const std::string userStore = DataFolder() + "/dbuser.odbx";
    std::mt19937 random(20261229);
    // Puts the catalogue back to a state without databases or results, closes the open stores and
    // forgets the connection mode, which depends on files a finished run removed.
    const auto reset = [&] {
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"))->RemoveAll();
        for (const char* name : {"BrokenDBs", "Convert"})
            dynamic_cast<HTarget*>(FindDBRoot())->RemoveObject(name);
        ForgetDBConnectMode();
        // Removals still queued from the last run would otherwise be carried out on the files of
        // the new round.
        system.actions.actions.clear();
    };
    reset();
    std::vector<uint32_t> ids = MakeModeFiveData();
    ASSERT_TRUE(main.Commit(1));
    // The time of one undisturbed run is the span for the kills. It is checked as a normal run
    // too, before the rounds begin.
    const auto start = std::chrono::steady_clock::now();
    RunAndCommit();
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ExpectCatalogueTranslated(ids);
    for (uint32_t id : ids)
        EXPECT_EQ(StoreState(id), "new") << id;
    int killedHalfWay = 0;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        reset();
        ids = MakeModeFiveData();
        // Round 0 stops the run just before its commit, the rest at random.
        const bool beforeCommit = round == 0;
        ASSERT_NO_FATAL_FAILURE(RunInChild(
            [&] {
                GetVanto80ToQuaden90().Run(0, 0, 0);
                // Databases are converted and closed by now, but the catalogue is not written. The
                // files the next run needs must all still be there.
                if (beforeCommit)
                    return 0;
                // The request's end: the commit for real, then the file
                // actions.
                if (!main.CommitNow())
                    return 2;
                // Only after a successful commit, in the same order as in RunAndCommit.
                RunQueuedRemovals();
                return 0;
            },
            random, beforeCommit ? std::chrono::microseconds(0) : whole));
        int converted = 0;
        for (uint32_t id : ids) {
            const std::string state = StoreState(id);
            EXPECT_TRUE(state == "old" || state == "new") << id << ": " << state;
            converted += state == "new";
        }
        // The catalogue as it was found after the kill decides what has to hold: as long as it is
        // old, both old files must still exist.
        const bool written = Root("", "Version") == "9.0";
        if (!written) {
            EXPECT_EQ(Root("", "Version"), "8");
            EXPECT_TRUE(fs::exists(userStore)) << "deleted before the run was written";
            EXPECT_TRUE(fs::exists(DataFolder() + "/dbadmin")) << "deleted before the run was written";
            killedHalfWay += converted > 0;
        }
        // The second run translates what is left. Stores already converted must not be translated
        // again, as their new ids mean nothing in the old user store.
        EXPECT_EQ(RunAndCommit(), 0u);
        for (uint32_t id : ids)
            EXPECT_EQ(StoreState(id), "new") << id;
        EXPECT_EQ(Root("", "Version"), "9.0");
        EXPECT_TRUE(Broken("BrokenDBs").empty());
        ExpectCatalogueTranslated(ids);
        // Killed between the commit and its file actions, the run leaves
        // the old file behind, unread from then on.
        if (!written) {
            // Asked only if this second run did the writing. Then its own queued removals were
            // carried out and the file has to be gone.
            EXPECT_FALSE(fs::exists(userStore));
        }
    }
    EXPECT_GT(killedHalfWay, 0) << "the kills did fall inside runs";
}


// The system object of a mode 2 run: the application's root "DB" in the
// fixture's store, everything else in the groupware's main store, a file of
// the data folder that the run may close and replace; the next use opens
// whatever file then bears its name.
class ModeTwoTestSystem : public OneStoreTestSystem {
public:
    ModeTwoTestSystem(HSQLiteDatabase& applications, HSQLiteDatabase& groupware, std::string path)
        : OneStoreTestSystem(applications), m_applications(applications), m_groupware(groupware),
          m_path(std::move(path))
    {
    }
    HObject* GetObject(const char* name) override
    {
        // The catalogue stays in the fixture's store, so it can be read while the groupware's
        // store is closed or being replaced.
        if (std::strcmp(name, "DB") == 0)
            return m_applications.GetRoot()->GetObject(name);
        // Opened again at the first use after a close. The name is looked up at that moment, so a
        // store moved into its place is picked up without further notice.
        if (!m_groupware.IsOpen() && !m_groupware.Open(m_path.c_str(), 2, nullptr, 20, nullptr))
            return nullptr;
        return m_groupware.GetRoot()->GetObject(name);
    }
    int SetObject(const char* name, HObject* object) override
    {
        // "Config" is asked for first because that opens the store if it is closed. If nothing can
        // be opened the answer is 0 and nothing is set.
        return GetObject("Config") ? m_groupware.GetRoot()->SetObject(name, object) : 0;
    }

private:
    // Both stores are only referred to and have to outlive this object.
    HSQLiteDatabase& m_applications;
    HSQLiteDatabase& m_groupware;
    std::string m_path;
};

// Mode 2 killed at random moments: the groupware's main store stays the
// old one or becomes the whole new one, neither old file is lost (each is
// in its place or in its backup once taken over), every store file stays
// sound, and the next run completes with the original main store as the
// backup.
class DBConverterModeTwoKillTest : public DBConverterTest {
protected:
    void SetUp() override
    {
        DBConverterTest::SetUp();
        // Replaces the base fixture's single store view, and is therefore made after it. TearDown
        // puts the base fixture's system back.
        modeTwo = std::make_unique<ModeTwoTestSystem>(main, groupware, MainStoreFile());
        // Queued file actions go into the same list as before, so RunQueuedRemovals finds them.
        modeTwo->runner = &system.actions;
        s_groupware = &groupware;
        // Really closes the store, since the file cannot be exchanged under an open connection.
        // The lambda has no captures and uses the static pointer.
        GetDBConvertHooks().closeMainStore = [] {
            s_groupware->Close(nullptr);
            return true;
        };
    }
    void TearDown() override
    {
        if (groupware.IsOpen())
            groupware.Close(nullptr);
        modeTwo.reset();
        // The base fixture's TearDown still works with the system object, so it must not find the
        // one just destroyed.
        SetSystem(&system);
        s_groupware = nullptr;
        DBConverterTest::TearDown();
    }
    std::string MainStoreFile() { return DataFolder() + "/quaden.odbx"; }
    // The data of one round: the groupware's main store, the stand-alone
    // product's user store (many users, so that copying it takes a while)
    // and administrator file, the root and three databases of version 8.
    std::vector<uint32_t> MakeModeTwoData()
    {
        // Must be closed before its file is deleted and created anew, otherwise the old connection
        // would keep working on a deleted file.
        if (groupware.IsOpen())
            groupware.Close(nullptr);
        for (const char* name : {"quaden.odbx", "quaden.odbx.bak", "quaden.odbx.new", "dbuser.odbx",
                                 "dbuser.odbx.bak", "dbadmin", "admin"})
            fs::remove(DataFolder() + "/" + name);
        {
            HSQLiteDatabase store;
            EXPECT_TRUE(store.Create(MainStoreFile().c_str(), 3, nullptr)) << store.GetErrorText();
            HTarget* settings = Make(store, store.GetRoot(), "Config");
            settings->SetProperty("Ver", kGroupwareVer);
            // Marks this store as the groupware's. The value is expected in the new main store
            // too, because "Config" is carried over, while "Marker" at the root comes from the
            // user store.
            settings->SetProperty("Marker", "groupware");
            // This list and the bookmarks below are samples of content with children of its own,
            // which has to come along as a whole and not just as an empty object.
            Append(store, MakeChild(store, settings, "StartMenus", "List"))->SetProperty("Name", "menu");
            Append(store, MakeChild(store, Make(store, store.GetRoot(), "Bookmark"), "Links", "List"))
                ->SetProperty("Name", "link");
            EXPECT_TRUE(store.Commit(1) && store.Close(nullptr));
        }
        {
            HSQLiteDatabase store;
            const std::string path = DataFolder() + "/dbuser.odbx";
            EXPECT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
            Make(store, store.GetRoot(), "Marker")->SetProperty("Name", "users");
            HObject* users = MakeChild(store, store.GetRoot(), "Users", "List");
            HDateTime changed = HDateTime::None();
            changed.Set(2020, 4, 1, 9, 30, 0, 0);
            for (int i = 0; i < 400; ++i) {
                HTarget* user = Append(store, users);
                user->SetProperty("Account", ("user" + std::to_string(i)).c_str());
                user->SetProperty("PasswordChangeDate", HValue().SetDateTime(changed));
            }
            MakeChild(store, store.GetRoot(), "Groups", "List");
            Make(store, store.GetRoot(), "DBUser");
            EXPECT_TRUE(store.Commit(1) && store.Close(nullptr));
        }
        WriteFile(DataFolder() + "/dbadmin", "old administrators");
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        auto* root = dynamic_cast<HTarget*>(FindDBRoot());
        InterfaceOf<HCollection>(root->GetObject("Databases"))->RemoveAll();
        for (const char* name : {"BrokenDBs", "Convert", "Support", "MailServer"})
            root->RemoveObject(name);
        root->SetProperty("Version", "8");
        // With the groupware version in "Config" and this flag at 0 the mode is 2.
        root->SetProperty("ConnectQuaden", 0);
        // Settings kept at the catalogue by the old product. After the run they are expected in
        // the main store as "Config/Support" and "Config/MailConfig".
        Items(main, Make(main, root, "Support"), "UIDs")->Add(IdValue(7));
        Make(main, root, "MailServer")->SetProperty("SMTP", "smtp.example.jp");
        std::vector<uint32_t> ids;
        for (int n = 0; n < 3; ++n) {
            ids.push_back(OldDatabase(("D" + std::to_string(n)).c_str(), "8", [](HSQLiteDatabase& store,
                                                                                  HObject* inner) {
                HObject* fields = MakeChild(store, inner, "Fields", "DBFields");
                for (int i = 0; i < 30; ++i)
                    OldAccess(store, Append(store, fields, "DBField"), "Access", 1, 1, 1);
            }));
        }
        // The settings and files the mode is derived from were all replaced, so it has to be
        // computed again.
        ForgetDBConnectMode();
        system.actions.actions.clear();
        return ids;
    }
    // What the main store file holds: "old", "new" (the user store made
    // the groupware's) or what is wrong.
    std::string MainStoreState(const std::string& path)
    {
        if (IntegrityInPython(path) != "ok")
            return "damaged";
        // The old store is known by its own "Config" together with the missing root "Marker",
        // which only the user store has.
        if (StoreText(path, "Config", "Marker") == "groupware" && StoreText(path, "Marker", "Name") == "(no Marker)")
            return "old";
        // Puts together one property from each part of the takeover, including the last of the 400
        // users, so that a copy that stopped early gives another text than the expected one.
        const std::string state = StoreText(path, "Marker", "Name") + " " + StoreText(path, "Config", "Ver") + " " +
                                  StoreText(path, "Config", "Marker") + " " + StoreText(path, "Projects", "class") +
                                  " " + StoreText(path, "DBUser", "class") + " " +
                                  StoreText(path, "Users[399]", "PasswordChangeDate") + " " +
                                  StoreText(path, "Config/StartMenus[0]", "Name") + " " +
                                  StoreText(path, "Bookmark/Links[0]", "Name");
        return state == "users 10851 groupware ProjectList (no DBUser) - menu link" ? "new" : state;
    }
    // Nothing of the old files is lost, every store file is sound.
    void ExpectNothingLost()
    {
        const std::string folder = DataFolder();
        const std::string state = MainStoreState(MainStoreFile());
        EXPECT_TRUE(state == "old" || state == "new") << state;
        const bool taken = state == "new";
        // A backup is required only once the main store is new. It then has to be the untouched
        // old main store, not a copy of a later state.
        EXPECT_EQ(taken ? MainStoreState(folder + "/quaden.odbx.bak") : "old", "old");
        if (taken) {
            EXPECT_EQ(StoreText(folder + "/dbuser.odbx.bak", "Users[399]", "Account"), "user399");
            EXPECT_EQ(IntegrityInPython(folder + "/dbuser.odbx.bak"), "ok");
        } else {
            // In its place, or moved aside to be made the main store.
            const std::string users = folder + (fs::exists(folder + "/dbuser.odbx") ? "/dbuser.odbx" : "/quaden.odbx.new");
            EXPECT_EQ(StoreText(users, "Users[399]", "Account"), "user399");
            EXPECT_EQ(IntegrityInPython(users), "ok");
            // While the user store is on its way under the ".new" name, its backup must exist
            // already, so the data is there in two files.
            if (users.ends_with(".new")) {
                EXPECT_EQ(StoreText(folder + "/dbuser.odbx.bak", "Users[399]", "Account"), "user399");
            }
        }
        // The administrator file is in one of two places, before or after its move, with its
        // content complete.
        const std::string admin = fs::exists(folder + "/admin") ? "/admin" : "/dbadmin";
        EXPECT_EQ(ReadWholeFile(folder + admin), "old administrators");
    }
    // The request's end: both stores committed for real (the root's last,
    // see the child below), then the queued file removals.
    void EndRun()
    {
        if (groupware.IsOpen()) {
            // The groupware's store goes first. Should the second commit not happen, the catalogue
            // still says that the run is not done, and the next run repeats it.
            EXPECT_TRUE(groupware.CommitNow()) << groupware.GetErrorText();
            groupware.Close(nullptr);
        }
        EXPECT_TRUE(main.CommitNow()) << main.GetErrorText();
        RunQueuedRemovals();
    }

    HSQLiteDatabase groupware;
    std::unique_ptr<ModeTwoTestSystem> modeTwo;
    // For the close hook, which cannot capture the fixture.
    static inline HSQLiteDatabase* s_groupware = nullptr;
};

TEST_F(DBConverterModeTwoKillTest, AKilledMoveLosesNoFileAndTheNextRunCompletes)
{
    const std::string folder = DataFolder();
    std::mt19937 random(20261230);
    std::vector<uint32_t> ids = MakeModeTwoData();
    ASSERT_TRUE(main.Commit(1));
    // The whole test depends on this mode; in another one the main store would not be exchanged.
    ASSERT_EQ(GetDBConnectMode(), 2);
    // Measures an undisturbed run with its end, including the commits and the removals, so the
    // kills can fall into these too.
    const auto start = std::chrono::steady_clock::now();
    GetVanto80ToQuaden90().Run(0, 0, 0);
    EndRun();
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(MainStoreState(MainStoreFile()), "new");
    ASSERT_EQ(Root("", "Version"), "9.0");
    int replacedHalfWay = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ids = MakeModeTwoData();
        // Round 0 always stops between the replacement and the commit, so
        // that case is met however the random kills fall on a busy machine.
        ASSERT_NO_FATAL_FAILURE(RunInChild(
            [&] {
                GetVanto80ToQuaden90().Run(0, 0, 0);
                // The files were exchanged but neither store is committed. The catalogue still
                // says 8, so the next run has to recognise the work already done.
                if (round == 0)
                    return 0;
                // The program commits both in one transaction (the stores
                // share its connection); here the root's store, which says
                // the run is done, comes last.
                if ((groupware.IsOpen() && !groupware.CommitNow()) || !main.CommitNow())
                    return 2;
                RunQueuedRemovals();
                return 0;
            },
            random, round == 0 ? std::chrono::microseconds(0) : whole));
        // Checked before the next run starts, since that run would complete the move and hide a
        // loss.
        ExpectNothingLost();
        // Counts the rounds in which the main store was already replaced while the catalogue was
        // still old, among them round 0.
        if (Root("", "Version") != "9.0")
            replacedHalfWay += MainStoreState(MainStoreFile()) == "new";
        for (uint32_t id : ids) {
            const std::string version = Stored(id, "", "Version");
            EXPECT_TRUE(version == "8" || version == "9.0") << id << ": " << version;
        }

        // The child's files may call for another mode than the one remembered here, so it is
        // computed again before the second run.
        ForgetDBConnectMode();
        GetVanto80ToQuaden90().Run(0, 0, 0);
        EndRun();
        EXPECT_EQ(Root("", "Version"), "9.0");
        EXPECT_TRUE(Broken("BrokenDBs").empty());
        for (uint32_t id : ids)
            EXPECT_EQ(Stored(id, "", "Version"), "9.0") << id;
        EXPECT_EQ(MainStoreState(MainStoreFile()), "new");
        // A second run that made its backup again would have overwritten the original with the new
        // store, and the state would be "new".
        EXPECT_EQ(MainStoreState(folder + "/quaden.odbx.bak"), "old") << "the original main store is the backup";
        EXPECT_EQ(StoreText(folder + "/dbuser.odbx.bak", "Marker", "Name"), "users");
        EXPECT_FALSE(fs::exists(folder + "/dbuser.odbx"));
        EXPECT_FALSE(fs::exists(folder + "/quaden.odbx.new"));
        EXPECT_EQ(ReadWholeFile(folder + "/admin"), "old administrators");
        EXPECT_FALSE(fs::exists(folder + "/dbadmin"));
        // These came from the catalogue and not from either file, so they show that the second run
        // still carried them over when the exchange had happened before it.
        EXPECT_EQ(StoreText(MainStoreFile(), "Config/Support/UIDs", "count"), "1");
        EXPECT_EQ(StoreText(MainStoreFile(), "Config/MailConfig", "SMTP"), "smtp.example.jp");
    }
    EXPECT_GT(replacedHalfWay, 0) << "some kills fell between the replacement and the commit";
}

namespace {

// Importing a database or a template file runs the chain's last step on
// the imported store before anything reads it.
TEST_F(DBConverterTest, ImportedFilesOfOlderReleasesAreConvertedAndNewerOnesRefused)
{
    // Writes a source file outside the data folder that differs only in its version. "Memo" is
    // there because its conversion to "LibDetail" can be seen afterwards.
    const auto writeSource = [&](const std::string& path, const char* version) {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        HObject* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        inner->SetProperty("Version", version);
        inner->SetProperty("Name", "Imported");
        Make(store, inner, "Customize")->SetProperty("Memo", "on");
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    };
    ASSERT_TRUE(main.Commit(1));
    const std::string older = scratch / "older.dbmx";
    writeSource(older, "7");
    // The import gives the database a new id, under which the hooks then open its store.
    const uint32_t did = ImportDatabaseFile(older.c_str(), "", false, false, false, 0);
    HObject* inner = GetDatabaseInner(did, 0);
    EXPECT_STREQ(inner->GetProperty("Version")->GetString(), "9.0");
    EXPECT_STREQ(inner->GetObject("Customize")->GetProperty("LibDetail")->GetString(), "on");

    const std::string newer = scratch / "newer.dbmx";
    writeSource(newer, "11");
    // Taken before the refused import, so that an entry left behind in the catalogue would show up
    // in the count.
    const int32_t before = InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"))->GetCount();
    int code = 0;
    try {
        ImportDatabaseFile(newer.c_str(), "", false, false, false, 0);
    } catch (const HToolsException& error) {
        code = error.GetCode();
    }
    // The file is refused because of its version 11. The 0 set before would remain if nothing had
    // been thrown.
    EXPECT_EQ(code, 13766);
    EXPECT_EQ(InterfaceOf<HCollection>(FindDBRoot()->GetObject("Databases"))->GetCount(), before);

    // The template import is done by a logged-in user with administrator rights, unlike the
    // database imports above.
    As(owner);
    system.admin = true;
    const std::string oldTemplate = scratch / "template.dbmx";
    writeSource(oldTemplate, "5.1");
    HDBTemplate* element = GetTemplates()->ImportTemplate(oldTemplate.c_str());
    ASSERT_NE(element, nullptr);
    // Read from the template's own file, which shows that the converted form was stored and does
    // not exist in memory alone.
    EXPECT_EQ(Stored(element->GetID(), "", "Version"), "9.0");
    EXPECT_EQ(Stored(element->GetID(), "Customize", "LibDetail"), "on");
}

} // namespace
