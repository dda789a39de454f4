// Project CSV rows applied one by one to the project "P" (its creator
// acting; members Lead and Mate, Other outside) in an in-memory project
// store beside a main store with the users, the project list and the
// personal roots. The project has one item form.
// Property: the row handler answers a code and throws nothing; after every
// row the tree is whole: each theme and task of the project's sets is
// reached exactly once from the project through "Themes" and "Tasks", its
// "Parent" is the node it was reached from, and its period lies inside its
// parent's.
//
// Input: a byte of flags (bit 0 "New", bit 1 "Off", bit 2 the project
// store's access setting on), then the CSV text in UTF-8.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectClasses.h"
#include "QVObject/project/ProjectCsvImport.h"
#include "QVObject/project/ProjectItems.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/project/ProjectTree.h"
#include "StoreFuzzSystem.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The project store's root as "Project"; users, the project list and the
// personal roots in the main store.
class ProjectFuzzSystem : public StoreFuzzSystem {
public:
    ProjectFuzzSystem(HDatabase& project, HDatabase& main) : StoreFuzzSystem(project, "Project"), m_main(main) {}
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Users") == 0)
            return m_main.GetRoot()->GetObject("SystemUsers");
        if (std::strcmp(name, "Projects") == 0)
            return m_main.GetRoot()->GetObject("Projects");
        if (std::strcmp(name, "Personal") == 0) {
            HObject* personal = m_main.GetRoot()->GetObject("Personal");
            return personal && user ? personal->GetObject(std::to_string(user->GetID()).c_str()) : nullptr;
        }
        return StoreFuzzSystem::GetObject(name);
    }

private:
    HDatabase& m_main;
};

HPersist* NewChild(HDatabase& store, const char* name, const char* className)
{
    HPersist* object = store.CreateObject(className);
    static_cast<HTarget*>(store.GetRoot())->SetObject(name, object);
    return object;
}

HDate Day(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

HCollection* Relation(HObject* object, const char* name, int32_t type, const char* reverse, const char* className)
{
    return InterfaceOf<HCollection>(GetRelationObject(object, name, type, reverse, className));
}

// Users Creator, Lead, Mate and Other; the project "P" made by Creator,
// led by Lead, Lead and Mate its members. The new PID.
uint32_t SetUpStores(MemoryStore& project, MemoryStore& main, ProjectFuzzSystem& system, uint8_t flags)
{
    auto* users = dynamic_cast<HContainerList*>(NewChild(main, "SystemUsers", "List"));
    auto* personal = static_cast<HTarget*>(NewChild(main, "Personal", "Object"));
    auto* list = dynamic_cast<HContainerList*>(NewChild(main, "Projects", "ProjectList"));
    HTarget* entry = static_cast<HTarget*>(main.CreateObject("Object"));
    list->AddTail(entry);
    entry->SetProperty("Name", "P");
    Relation(entry, "Users", 3, "Projects", "Relation");
    HTarget* lead = nullptr;
    for (const char* name : {"Creator", "Lead", "Mate", "Other"}) {
        auto* user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        users->AddTail(user);
        user->SetProperty("Name", name);
        personal->SetObject(std::to_string(user->GetID()).c_str(), main.CreateObject("Object"));
        if (!system.user)
            system.user = user;
        if (std::strcmp(name, "Lead") == 0)
            lead = user;
        if (std::strcmp(name, "Lead") == 0 || std::strcmp(name, "Mate") == 0)
            Relation(user, "Projects", 3, "Users", "ProjectRelationList")->Add(entry);
    }
    if (flags & 4)
        static_cast<HTarget*>(project.GetRoot())->SetProperty("Access", "1");
    const uint32_t pid = entry->GetID();
    HProject* stored = HProjectLogic::GetProject(pid, true);
    stored->SetProperty("UID", IdValue(system.user->GetID()));
    stored->SetProperty("LID", IdValue(lead->GetID()));
    stored->SetProperty("SetDate", HValue().SetDate(Day(2023, 1, 1)));
    stored->SetProperty("EndDate", HValue().SetDate(Day(2023, 12, 31)));
    HProjectLogic::AddItem(pid, "Note", "Text", 10, 1);
    FUZZ_CHECK(project.Commit(0));
    FUZZ_CHECK(main.Commit(0));
    return pid;
}

// Walks the children of node, checking each against the node.
void CheckChildren(HObject* node, std::set<uint32_t>& reached)
{
    for (const char* name : {"Themes", "Tasks"}) {
        auto* children = InterfaceOf<HCollection>(InterfaceOf<HTarget>(node)->GetRelation(name));
        for (HIterator* it = children ? children->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* child = it->GetNext();
            FUZZ_CHECK(child != nullptr);
            FUZZ_CHECK(reached.insert(child->GetID()).second);
            FUZZ_CHECK(InterfaceOf<HTarget>(child)->GetRelation("Parent") == node);
            const HDate* from = child->GetProperty("SetDate")->GetDate();
            const HDate* to = child->GetProperty("EndDate")->GetDate();
            FUZZ_CHECK(from && to && HProjectLogic::IsWithinParentDates(node, *from, *to));
            CheckChildren(child, reached);
        }
    }
}

void CheckTree(uint32_t pid)
{
    HProject* project = HProjectLogic::GetProject(pid, false);
    std::set<uint32_t> reached;
    CheckChildren(project, reached);
    std::set<uint32_t> kept;
    for (const char* set : {"ThemeSet", "TaskSet"}) {
        auto* members = InterfaceOf<HCollection>(project->GetObject(set));
        for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();)
            kept.insert(it->GetNext()->GetID());
    }
    FUZZ_CHECK(kept == reached);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterProjectClasses(), RegisterBTreeApplicationClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const uint8_t flags = input.TakeByte();
    const std::string bytes = input.TakeRest();

    MemoryStore project;
    MemoryStore main;
    FUZZ_CHECK(project.Create("", 3, nullptr));
    FUZZ_CHECK(main.Create("", 3, nullptr));
    ProjectFuzzSystem system(project, main);
    const uint32_t pid = SetUpStores(project, main, system, flags);

    HProperties request;
    request.Add("PID")->GetValue().SetInt(static_cast<int32_t>(pid));
    request.Add("New")->GetValue().SetString(flags & 1 ? "1" : "");
    request.Add("Off")->GetValue().SetString(flags & 2 ? "1" : "");
    const std::string path = ScratchFolder() + "/projectrows.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        ImportCsvRows(path.c_str(), "", false, [&](const HCsvRow& row) {
            int code = 0;
            try {
                code = HProjectLogic::ImportCSVRow(row, request);
            } catch (const HToolsException&) {
                FUZZ_CHECK(false);
            }
            CheckTree(pid);
            return code;
        });
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14013);
    }
    request.DeleteAll();
    return 0;
}
