// Each user's view of the cabinet against a brute-force model of the folder
// rights: random trees of shared, group and hidden folders, random groups,
// random rights on random folders and files, and for every user (and a
// guest) the "DenyRead" and "DenyFull" of every folder and file compared
// with what the model derives from the rules alone: shared folders take the
// rights of their first-level or group folder, hidden ones those of their
// nearest ancestor with rights, and a file's own rights can only open;
// the bytes of a file in the trash need full control.
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CabinetRightsModel.h"
#include "CabinetTestSupport.h"

namespace {

// Ids, not objects: a reload frees what was loaded.
struct ModelFolder {
    uint32_t id = 0;
    int parent = -1;  // index; -1 for a folder without parent
    bool isGroup = false;
    std::optional<ModelRights> rights;
};

struct ModelFile {
    uint32_t id = 0;
    int folder = 0;
    std::optional<ModelRights> rights;
    bool trashed = false;
};

class CabinetAccessModelTest : public CabinetTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The model's answer of an HAccess: is the user (null: a guest) denied the level?
    bool Denied(const ModelRights& rights, HTarget* user, int level)
    {
        return ModelDenies(rights, user, user ? memberships[user->GetID()] : std::vector<uint32_t>{}, level);
    }

    // The rights that hold for the folder in the model; none when none do.
    const ModelRights* FolderRights(int index)
    {
        if (IsHidden(index)) {
            for (int at = index; at >= 0; at = folders[at].parent)
                if (folders[at].rights)
                    return &*folders[at].rights;
            return nullptr;
        }
        int top = index;
        if (!folders[index].isGroup && folders[index].parent >= 0) {
            while (folders[top].parent != rootIndex && folders[top].parent >= 0)
                top = folders[top].parent;
        }
        return folders[top].rights ? &*folders[top].rights : nullptr;
    }
    bool IsHidden(int index)
    {
        int at = index;
        while (folders[at].parent >= 0)
            at = folders[at].parent;
        return at == hiddenIndex;
    }
    bool FolderDenied(int index, HTarget* user, int level)
    {
        const ModelRights* rights = FolderRights(index);
        return rights && Denied(*rights, user, level);
    }
    bool FileDenied(const ModelFile& file, HTarget* user, int level)
    {
        if (file.rights && !Denied(*file.rights, user, level))
            return false;
        return FolderDenied(file.folder, user, level);
    }

    ModelRights RandomRights(std::mt19937& random)
    {
        static const int levels[] = {0, 10, 20, 100};
        auto level = [&] { return levels[random() % 4]; };
        ModelRights rights;
        if (random() % 5 == 0)
            rights.all = level();
        if (random() % 5 == 0)
            rights.guest = level();
        if (random() % 5 == 0)
            rights.user = level();
        for (int n = static_cast<int>(random() % 4); n > 0; --n) {
            const bool group = random() % 3 == 0;
            HTarget* who = group ? modelGroups[random() % modelGroups.size()] : people[random() % people.size()];
            rights.entries[who->GetID()] = level();
        }
        return rights;
    }
    int AddModelFolder(HSharedFolder* folder, int parent, bool isGroup = false)
    {
        folders.push_back({folder->GetID(), parent, isGroup, std::nullopt});
        return static_cast<int>(folders.size()) - 1;
    }

    void Build(std::mt19937& random)
    {
        people = {owner, second, member, admin, NewUser("Fifth")};
        modelGroups = {sales, NewGroup("Dev"), NewGroup("Ops")};
        // The fixture made the member one of "Sales".
        memberships[member->GetID()].push_back(sales->GetID());
        for (HTarget* user : people) {
            for (HTarget* group : modelGroups) {
                if (random() % 3 == 0 && !(user == member && group == sales)) {
                    Join(user, group);
                    memberships[user->GetID()].push_back(group->GetID());
                }
            }
        }

        rootIndex = AddModelFolder(HCabinetLogic::GetRootFolder(), -1);
        hiddenIndex = AddModelFolder(HCabinetLogic::GetHiddenRoot(), -1);
        folders[hiddenIndex].rights = ModelRights{};
        for (HTarget* group : modelGroups)
            AddModelFolder(HCabinetLogic::GetGroupFolder(group->GetID()), -1, true);
        for (int n = 0; n < 14; ++n) {
            // Any folder but the shared root's own parentless siblings can hold one.
            const int parent = static_cast<int>(random() % folders.size());
            const std::string name = "F" + std::to_string(n);
            AddModelFolder(NewFolder(name.c_str(), HCabinetLogic::GetFolder(folders[parent].id)), parent);
        }
        for (size_t index = 0; index < folders.size(); ++index) {
            if (static_cast<int>(index) != hiddenIndex && random() % 3 == 0) {
                folders[index].rights = RandomRights(random);
                StoreModelRights(HCabinetLogic::GetFolder(folders[index].id), *folders[index].rights);
            }
        }
        for (int n = 0; n < 12; ++n) {
            ModelFile file{0, static_cast<int>(random() % folders.size()), std::nullopt};
            HTarget* made = NewFile(HCabinetLogic::GetFolder(folders[file.folder].id), "f");
            file.id = made->GetID();
            if (random() % 3 == 0) {
                file.rights = RandomRights(random);
                StoreModelRights(made, *file.rights);
            }
            // A removed shared file waits in the trash, still with its rights.
            if (!IsHidden(file.folder) && random() % 4 == 0) {
                HCabinetLogic::RemoveFile(file.id, "", true, true);
                file.trashed = true;
            }
            files.push_back(file);
        }
    }

    static bool Says(const HValue* answer) { return !answer->IsEmpty() && answer->GetInt() != 0; }

    std::vector<HTarget*> people;
    std::vector<HTarget*> modelGroups;
    std::map<uint32_t, std::vector<uint32_t>> memberships;
    std::vector<ModelFolder> folders;
    std::vector<ModelFile> files;
    int rootIndex = 0;
    int hiddenIndex = 0;
};

TEST_P(CabinetAccessModelTest, EveryUsersViewEqualsTheModel)
{
    {
        std::mt19937 random(GetParam());
        Build(random);
        ASSERT_TRUE(cabinet.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        std::vector<HTarget*> viewers = people;
        viewers.push_back(nullptr);
        for (HTarget* viewer : viewers) {
            As(viewer);
            // Rights are resolved once per loaded folder: each viewer loads anew.
            ASSERT_TRUE(cabinet.CommitAndReload(0));
            const std::string who = viewer ? viewer->GetProperty("Name")->GetString() : "guest";
            for (size_t index = 0; index < folders.size(); ++index) {
                HSharedFolder* loaded = HCabinetLogic::GetFolder(folders[index].id);
                for (auto [name, level] : {std::pair{"DenyRead", 10}, {"DenyFull", 100}})
                    EXPECT_EQ(Says(loaded->GetProperty(name)), FolderDenied(static_cast<int>(index), viewer, level))
                        << who << " folder " << index << " " << name;
            }
            for (const ModelFile& file : files) {
                HTarget* loaded = HCabinetLogic::GetFile(file.id);
                for (auto [name, level] : {std::pair{"DenyRead", 10}, {"DenyFull", 100}})
                    EXPECT_EQ(Says(HSharedFile::FileDenies(loaded, name)), FileDenied(file, viewer, level))
                        << who << " file in " << file.folder << " " << name;
                if (viewer) {
                    EXPECT_EQ(HCabinetLogic::IsFileReadable(loaded), !FileDenied(file, viewer, 10)) << who;
                }
                // Its bytes: to a reader, and from the trash only to one who
                // may restore it.
                const bool bytes =
                    viewer && !FileDenied(file, viewer, 10) && (!file.trashed || !FileDenied(file, viewer, 100));
                EXPECT_EQ(HCabinetLogic::IsFileContentReadable(loaded), bytes)
                    << who << " file in " << file.folder << (file.trashed ? " (trash)" : "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CabinetAccessModelTest, ::testing::Range(1u, 41u));

}  // namespace
