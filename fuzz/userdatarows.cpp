// Personal data files as the administrator imports them, in UTF-8 or
// Shift_JIS, into an in-memory main store that holds the users, the groups,
// the schedule's data and each user's personal root. Property: the import
// either runs through or stops with a server exception at a line of the
// file, recorded as its failure; the target user keeps his name and the
// signed-in administrator stays signed in.
//
// Input: a byte (bit 0 Shift_JIS), then the CSV text.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/admin/UserDataImport.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "QVObject/todo/ToDoClasses.h"
#include "StoreFuzzSystem.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"

namespace {

// Builds a small store with an administrator, one target user and two groups, imports the input as
// that target's data and checks how the import ended. This class answers the import's lookups by
// name from the store's root, except that "Personal" means the root of the user last switched to.
// The switch hook is a plain function without context, so it reaches the current system through
// g_system, which has to be set before the import runs. Store and system are new in each run,
// while the classes and the hook are registered once per process.
class UserDataFuzzSystem : public StoreFuzzSystem {
public:
    explicit UserDataFuzzSystem(MemoryStore& main) : StoreFuzzSystem(main, "Quaden"), m_main(main) {}
    bool IsAdmin() override { return true; }
    // The import is the administrator's, from a posted form.
    bool IsFormPost() override { return true; }
    HObject* GetObject(const char* name) override
    {
        HObject* root = m_main.GetRoot();
        if (std::strcmp(name, "Personal") == 0)
            return personalOwner ? root->GetObject("Personal")->GetObject(std::to_string(personalOwner).c_str())
                                 : nullptr;
        if (std::strcmp(name, "Users") == 0)
            return root->GetObject("SystemUsers");
        if (HObject* child = root->GetObject(name))
            return child;
        return StoreFuzzSystem::GetObject(name);
    }
    MemoryStore& Main() { return m_main; }
    uint32_t personalOwner = 0;

private:
    MemoryStore& m_main;
};

// Points to a local of the entry point, so it is valid only while a run lasts and is reset at its
// end.
UserDataFuzzSystem* g_system = nullptr;

HObject* PersonalRoots()
{
    return g_system->Main().GetRoot()->GetObject("Personal");
}

// Makes the user's root on the first switch and keeps it on later ones, so what was written there
// stays. After a switch to user 5, GetObject("Personal") gives the child "5" of the store's
// "Personal", which must exist by then.
bool SwitchPersonal(uint32_t id)
{
    if (!PersonalRoots()->GetObject(std::to_string(id).c_str()))
        PersonalRoots()->SetObject(std::to_string(id).c_str(), g_system->Main().CreateObject("Object"));
    g_system->personalOwner = id;
    return true;
}

HPersist* NewChild(MemoryStore& store, const char* name, const char* className)
{
    HPersist* child = store.CreateObject(className);
    static_cast<HTarget*>(store.GetRoot())->SetObject(name, child);
    return child;
}

HTarget* NewMember(MemoryStore& store, HContainerList* list, const char* name)
{
    auto* member = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    list->AddTail(member);
    member->SetProperty("Name", name);
    return member;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the registrations in the initialiser of a static, so later runs
    // skip them. Of the three hooks only the last is set.
    static const bool installed = (RegisterBTreeApplicationClasses(), RegisterScheduleClasses(),
                                   RegisterTimeCardClasses(), RegisterMyFolderClasses(), RegisterToDoClasses(),
                                   SetUserSwitchHooks({nullptr, nullptr, &SwitchPersonal}), true);
    (void)installed;
    FuzzInput input(data, size);
    const char* encoding = (input.TakeByte() & 1) ? "Shift_JIS" : "";
    const std::string bytes = input.TakeRest();

    MemoryStore main;
    FUZZ_CHECK(main.Create("", 3, nullptr));
    UserDataFuzzSystem system(main);
    g_system = &system;
    for (const char* name : {"Personal", "Calendar", "Config"})
        NewChild(main, name, "Object");
    auto* users = dynamic_cast<HContainerList*>(NewChild(main, "SystemUsers", "List"));
    auto* groups = dynamic_cast<HContainerList*>(NewChild(main, "Groups", "List"));
    // The name gives no rights: IsAdmin answers true whoever is signed in.
    system.user = NewMember(main, users, "Admin");
    HTarget* target = NewMember(main, users, "山田");
    // The two sides name each other: "Groups" here has "Users" as its counterpart, and each group
    // below has it the other way round. Nobody is put in a group yet.
    target->AddRelation("Groups", main.CreateObject("Relation"), "Users", RELATION_MUTUAL_LIST);
    for (const char* name : {"営業", "開発"}) {
        HTarget* group = NewMember(main, groups, name);
        group->AddRelation("Users", main.CreateObject("Relation"), "Groups", RELATION_MUTUAL_LIST);
    }
    FUZZ_CHECK(main.Commit(0));
    // Kept to compare by pointer afterwards, as the import may switch users on its way.
    HObject* admin = system.user;
    const uint32_t targetId = target->GetID();

    const std::string path = ScratchFolder() + "/userdata.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Row 0 stands for no failed row, which the check after the import relies on.
    HCsvRowFailure failure{0, 0};
    bool thrown = false;
    try {
        ImportUserDataFile(path.c_str(), encoding, targetId, failure);
    } catch (const HServerException& e) {
        thrown = true;
        // Code 14013 passes whatever was recorded. Any other code must be the recorded one, with a
        // row of at least 1.
        FUZZ_CHECK(e.GetCode() == 14013 || (failure.code == e.GetCode() && failure.row >= 1));
        // n bytes hold at most n line breaks and so n + 1 rows: "a\nb" has 3 bytes and 2 rows,
        // within the limit of 4. The cast makes a negative row huge, so it fails here even with
        // 14013.
        FUZZ_CHECK(static_cast<size_t>(failure.row) <= bytes.size() + 1);
    }
    // A recorded row without an exception would be a failure the caller never hears of.
    FUZZ_CHECK(thrown || failure.row == 0);
    FUZZ_CHECK(system.user == admin);
    FUZZ_CHECK(std::strcmp(target->GetProperty("Name")->GetString(), "山田") == 0);
    g_system = nullptr;
    return 0;
}
