// Random sequences of cabinet operations by several users, each step ending
// as a request ends (the stores commit, then the queued file actions run on
// a real folder; a failed step commits nothing and runs nothing). After
// every step the files on disk are exactly the bytes the store names, with
// their recorded sizes, every stored total equals a recount from the files,
// a refused step left both stores and the disk as they were, the steps whose
// outcome the rights decide were allowed or refused as a model of the rights
// says (a guest changes nothing), no step tells anybody of a file in the
// trash as a changed file, and what every user is shown of each folder and file (read, opened,
// changed, managed) is what that model derives from the rights it was given,
// without asking the cabinet's own rights code. A failure names its seed;
// QV_CABINET_SEQUENCES sets how many run, QV_CABINET_FIRST_SEED the first.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CabinetDiskCheck.h"
#include "CabinetRightsModel.h"
#include "CabinetUploads.h"
#include "objects/model/HMap.h"

namespace {

class CabinetTotalsModelTest : public CabinetDiskTest {
public:
    void ActAs(HTarget* user, bool isAdmin) { As(user, isAdmin); }
    uint32_t RootID() { return HCabinetLogic::GetRootFolder()->GetID(); }
    void Advance(int32_t seconds) { system.requestTime += seconds; }
    // Each sequence starts at the same time: thousands of them, days apart,
    // would run the clock past the last time a time stamp holds (2038). The
    // cabinet is empty between them, so no stamp is left to be younger.
    void RestartClock() { system.requestTime = startTime; }
    static std::vector<HObject*> MembersOf(HObject* list) { return CabinetMembers(list); }

protected:
    void SetUp() override
    {
        CabinetDiskTest::SetUp();
        system.runner = &disk;
        startTime = system.requestTime;
        reader = NewUser("Reader");
        ASSERT_TRUE(main.Commit(0));
        HCabinetLogic::GetRoot()->SetProperty("Dusts", 2);
        HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
        HCabinetLogic::SetHiddenFolderAccess(hidden, CabinetArgs{{"All", "100"}});
        hiddenID = hidden->GetID();
        groupID = HCabinetLogic::GetGroupFolder(sales->GetID())->GetID();
        Grant(HCabinetLogic::GetFolder(groupID), {}, HAccess::kFull);
        EndStep();
    }
    void BeginStep() { cabinet.SetSavepoint("step"); }
    // The end of a request: the stores commit, then the files move.
    void EndStep()
    {
        cabinet.ReleaseSavepoint("step");
        ASSERT_TRUE(cabinet.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        diskFailure = disk.Run();
    }
    // A request that failed: nothing it changed is kept.
    void FailStep()
    {
        disk.Drop();
        ASSERT_TRUE(cabinet.RollBackToSavepoint("step"));
        ASSERT_TRUE(cabinet.Commit(0));
        HSharedFolder::ForgetResolvedAccess();
    }

    std::map<std::string, int64_t> FilesOnDisk() const { return CabinetFilesOnDisk(system.fileDirectory); }

    DiskFileActions disk;
    std::string diskFailure;
    HTarget* reader = nullptr;
    int32_t startTime = 0;
    uint32_t hiddenID = 0;
    uint32_t groupID = 0;
};

// Who acts in a sequence, and how the rights first stand: the owner manages
// the sequence's folders, the member (of "Sales") may change its files, the
// reader only reads them, the second user holds no right and the
// administrator acts in administrator mode without rights of his own.
struct SequenceCast {
    HTarget* owner;
    HTarget* member;
    HTarget* second;
    HTarget* admin;
    HTarget* reader;
    HTarget* sales;
};

// The sequence's folders, in this order in Sequence::folders.
enum SequenceFolder { kRoot, kTop, kTeam, kGroup, kHidden };

constexpr int kRead = HAccess::kRead;
constexpr int kFull = HAccess::kFull;
constexpr int kSucceeds = -1;
constexpr uint32_t kUnknownFile = 99999;

// One random sequence: its own folder tree (a first-level folder with a
// sub-folder) beside the shared root, group and hidden folders, emptied
// again at the end.
class Sequence {
public:
    Sequence(CabinetTotalsModelTest& test, uint32_t seed, const SequenceCast& cast, ScratchDirectory& scratch)
        : m_test(test), m_random(seed), m_cast(cast),
          m_users{cast.owner, cast.member, cast.second, cast.admin, cast.reader}, m_actors(m_users),
          m_scratch(scratch)
    {
        m_actors.push_back(nullptr);
    }

    std::vector<uint32_t> folders;
    std::vector<uint32_t> files;
    // The answers the model allows for the step planned last (kSucceeds or
    // an error code); empty where the rights alone do not decide.
    std::vector<int> allowed;
    // What the model learns when the step succeeds, and a check of its result.
    std::function<void()> onSuccess;
    std::function<std::string()> checkResult;

    template <class T>
    const T& Pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(m_random)];
    }
    int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    uint32_t AnyFile() { return files.empty() ? kUnknownFile : Pick(files); }
    // One of the cast, or a guest (null).
    HTarget* AnyActor() { return Pick(m_actors); }
    HTarget* Admin() const { return m_cast.admin; }

    // The rights every sequence starts from, written as the system would.
    void StartRights()
    {
        m_given.clear();
        m_teamParent = folders[kTop];
        HCabinetLogic::GetRootFolder()->RemoveObject("Access");
        ModelRights open;
        open.all = kFull;
        Give(folders[kGroup], open);
        Give(folders[kHidden], open);
        ModelRights top;
        top.entries = {{m_cast.owner->GetID(), kFull},
                       {m_cast.member->GetID(), kFull},
                       {m_cast.sales->GetID(), kRead},
                       {m_cast.reader->GetID(), kRead}};
        Give(folders[kTop], top);
        HSharedFolder::ForgetResolvedAccess();
    }

    // Chooses one random operation, sets what the model expects of it and
    // what tells which; the operation runs when called. Settings it needs
    // are written now, so a refusal can be told from a change.
    std::function<void()> Plan(std::string& what)
    {
        allowed.clear();
        onSuccess = nullptr;
        checkResult = nullptr;
        m_needsUser = true;
        HTarget* actor = CurrentUser();
        std::function<void()> operation = PlanAny(actor, what);
        // Every change but the administrator's and the system's own needs a
        // signed-in user, whatever the rights say.
        if (!actor && m_needsUser && allowed.empty())
            allowed = {10102, 501};
        return operation;
    }

    // The operation, with what the model expects of it where the rights
    // decide.
    std::function<void()> PlanAny(HTarget* actor, std::string& what)
    {
        switch (Number(0, 19)) {
        case 0:
        case 1: {
            auto upload = NewUpload();
            const uint32_t folder = Pick(folders);
            const std::string subject = Number(0, 1) ? "" : "S" + std::to_string(Number(0, 5));
            const int32_t backs = Number(0, 3);
            what = "upload " + std::to_string(upload->GetSize()) + " bytes as '" + subject + "' " +
                   upload->GetFileName() + " with Backs " + std::to_string(backs) + " into " + std::to_string(folder);
            return [this, upload, folder, subject, backs, &what] {
                files.push_back(HCabinetLogic::AddFileFromUpload(subject.c_str(), "", "", backs, "", upload.get(),
                                                                 folder));
                what += " made " + std::to_string(files.back());
            };
        }
        case 2:
        case 3: {
            auto upload = NewUpload();
            const uint32_t id = AnyFile();
            const int useBack = Number(0, 3) ? 1 : 0;
            HCabinetLogic::GetRoot()->SetProperty("UseBack", useBack);
            what = "new version of " + std::to_string(id) + " (" + std::to_string(upload->GetSize()) +
                   " bytes, UseBack " + std::to_string(useBack) + ")";
            return [upload, id] { HCabinetLogic::UploadNewVersion(id, "", "", upload.get()); };
        }
        case 4:
            return PlanLock(actor, what);
        case 5:
            return PlanUnlock(actor, what);
        case 6: {
            const uint32_t id = AnyFile();
            const uint32_t folder = Pick(folders);
            if (Number(0, 1)) {
                const std::string subject = "M" + std::to_string(Number(0, 5));
                what = "modify " + std::to_string(id) + " as " + subject + " into " + std::to_string(folder);
                // A file moved by the form leaves its own rights behind.
                HTarget* found = HCabinetLogic::FindFile(id);
                HSharedFolder* from = found ? HCabinetLogic::GetFileFolder(found) : nullptr;
                if (from && from->GetID() != folder)
                    onSuccess = [this, id] { m_given.erase(id); };
                const int32_t backs = Number(0, 3);
                // The form names the root folder by 0 as often as by its id.
                const uint32_t named = folder == m_test.RootID() && Number(0, 1) ? 0 : folder;
                what += named == 0 ? " (by 0)" : "";
                return [id, subject, backs, named] {
                    HCabinetLogic::ModifyFile(id, subject.c_str(), "", "", backs, "", named);
                };
            }
            what = "move " + std::to_string(id) + " to " + std::to_string(folder);
            return [id, folder] { HCabinetLogic::MoveFile(id, folder, false); };
        }
        case 7:
            return PlanRename(actor, what);
        case 8:
            return PlanFolderRights(actor, what);
        case 9:
            return PlanFileRights(actor, what);
        case 10:
            return PlanFolderRename(actor, what);
        case 11: {
            const uint32_t id = AnyFile();
            what = "remove " + std::to_string(id);
            return [id] { HCabinetLogic::RemoveFile(id, "", false, false); };
        }
        case 12: {
            const uint32_t id = AnyFile();
            HTarget* found = HCabinetLogic::FindFile(id);
            HSharedFolder* folder = found ? HCabinetLogic::GetFileFolder(found) : nullptr;
            const uint32_t folderID = folder ? folder->GetID() : Pick(folders);
            what = "restore " + std::to_string(id) + " into " + std::to_string(folderID);
            return [id, folderID] { HCabinetLogic::RestoreFile(folderID, id, ""); };
        }
        case 13: {
            const uint32_t folder = Pick(folders);
            const bool deleteFolders = Number(0, 1);
            what = "delete all of " + std::to_string(folder);
            m_needsUser = false;
            const bool root = folder == m_test.RootID();
            return [this, folder, root, deleteFolders] {
                m_test.ActAs(m_cast.admin, true);
                HCabinetLogic::DeleteAllFiles(root ? 0 : folder, !root, deleteFolders);
            };
        }
        case 14: {
            const uint32_t id = AnyFile();
            HTarget* found = HCabinetLogic::FindFile(id);
            std::vector<uint32_t> entries;
            for (HObject* entry : CabinetTotalsModelTest::MembersOf(found ? found->GetObject("Logs") : nullptr))
                entries.push_back(entry->GetID());
            const uint32_t entry = entries.empty() ? 1 : Pick(entries);
            what = "roll " + std::to_string(id) + " back to " + std::to_string(entry);
            return [id, entry] { HCabinetLogic::RollbackFile(id, entry, ""); };
        }
        case 15:
            return PlanFolderMove(actor, what);
        case 16:
            return PlanSubscription(actor, what);
        default: {
            const int32_t seconds = Number(0, 3) * 86400 / 2;
            what = "purge after " + std::to_string(seconds) + " seconds";
            m_needsUser = false;
            return [this, seconds] {
                m_test.Advance(seconds);
                HCabinetLogic::PurgeTrash();
            };
        }
        }
    }

    // Each user's changed-file list, newest first (users without an entry
    // have none).
    std::map<uint32_t, std::vector<uint32_t>> Notices() const
    {
        std::map<uint32_t, std::vector<uint32_t>> notices;
        // Looked at without making the map, which a look must not change.
        auto* users = InterfaceOf<HMap>(HCabinetLogic::GetRoot()->GetObject("Users"));
        for (HTarget* user : m_users) {
            HValue key;
            key.SetInt(static_cast<int32_t>(user->GetID()));
            HObject* entry = users ? users->Lookup(key) : nullptr;
            auto* notified = dynamic_cast<HValues*>(entry ? entry->GetObject("NotifyFiles") : nullptr);
            for (int32_t i = 0; notified && i < notified->GetCount(); ++i)
                notices[user->GetID()].push_back(notified->GetAt(i)->GetDWord());
        }
        return notices;
    }

    // No step puts a file of the trash into anybody's changed-file list. (One
    // may stay there: a move leaves the old folder's subscribers told.)
    static std::string NoticeViolations(const std::map<uint32_t, std::vector<uint32_t>>& before,
                                        const std::map<uint32_t, std::vector<uint32_t>>& after)
    {
        static const std::vector<uint32_t> none;
        std::string violations;
        for (const auto& [user, ids] : after) {
            auto earlier = before.find(user);
            const std::vector<uint32_t>& told = earlier == before.end() ? none : earlier->second;
            for (uint32_t id : ids) {
                const bool added = std::find(told.begin(), told.end(), id) == told.end();
                if (added && HCabinetLogic::FindFile(id) && HCabinetLogic::IsFileRemoved(id))
                    violations += "user " + std::to_string(user) + " is told of file " + std::to_string(id) +
                                  " in the trash\n";
            }
        }
        return violations;
    }

    // Every user's view against the model's, as text; empty when all agree.
    std::string ViewViolations()
    {
        std::ostringstream out;
        for (HTarget* viewer : m_users) {
            const std::set<std::string> shown = CabinetView(viewer);
            const std::set<std::string> modelled = ModelView(viewer);
            if (shown == modelled)
                continue;
            out << Name(viewer) << " is shown:";
            for (const std::string& line : shown)
                if (!modelled.count(line))
                    out << " [" << line << "]";
            out << "; the model says also:";
            for (const std::string& line : modelled)
                if (!shown.count(line))
                    out << " [" << line << "]";
            out << "\n";
        }
        return out.str();
    }

private:
    HTarget* CurrentUser() const { return dynamic_cast<HTarget*>(GetGeneralSystem()->GetLoginUser()); }
    static std::string Name(HTarget* user) { return user->GetProperty("Name")->GetString(); }

    std::shared_ptr<CabinetUpload> NewUpload()
    {
        const std::string name = "f" + std::to_string(Number(0, 5)) + ".txt";
        return std::make_shared<CabinetUpload>(m_scratch, name, std::string(static_cast<size_t>(Number(0, 40)), 'b'));
    }

    // --- The model of the rights: what each folder and file was given, and
    // the rules alone.
    void Give(uint32_t id, const ModelRights& rights)
    {
        HObject* object = HCabinetLogic::GetFoldersSet()->GetByID(id);
        StoreModelRights(object, rights);
        m_given[id] = rights;
    }
    std::vector<uint32_t> GroupsOf(HTarget* user) const
    {
        return user == m_cast.member ? std::vector<uint32_t>{m_cast.sales->GetID()} : std::vector<uint32_t>{};
    }
    // In the shared area the rights of the first-level or group folder hold
    // (for the root folder its own); in the hidden area those of the nearest
    // folder given any, and the hidden root above names nobody. Only the
    // sub-folder moves: below the root folder it is a first-level folder.
    const ModelRights* RightsOver(uint32_t folderID) const
    {
        static const ModelRights nobody;
        uint32_t holder = folderID;
        if (folderID == folders[kTeam] && m_teamParent != folders[kRoot])
            holder = m_teamParent;
        auto found = m_given.find(holder);
        if (found != m_given.end())
            return &found->second;
        return folderID == folders[kHidden] ? &nobody : nullptr;
    }
    bool FolderDenies(uint32_t folderID, HTarget* user, int level) const
    {
        const ModelRights* rights = RightsOver(folderID);
        return rights && ModelDenies(*rights, user, GroupsOf(user), level);
    }
    // A file's own rights can open what its folder closes, never close.
    bool FileDenies(uint32_t fileID, uint32_t folderID, HTarget* user, int level) const
    {
        auto own = m_given.find(fileID);
        if (own != m_given.end() && !ModelDenies(own->second, user, GroupsOf(user), level))
            return false;
        return FolderDenies(folderID, user, level);
    }
    // Changes need a signed-in user first, then the right.
    static int Decided(HTarget* actor, bool denied) { return !actor ? 10102 : denied ? 10103 : kSucceeds; }
    // The administrator acts in administrator mode, nobody else.
    int Administrators(HTarget* actor) const { return Decided(actor, actor != m_cast.admin); }

    // Rights as a manager's form sends them: "All" now and then, a random
    // level or none for each of the cast; the owner keeps full control of
    // folders, so that a sequence keeps a manager.
    ModelRights RandomRights(bool keepOwner)
    {
        static const int levels[] = {0, kRead, HAccess::kWrite, kFull};
        ModelRights rights;
        if (Number(0, 4) == 0)
            rights.all = levels[Number(0, 3)];
        for (HTarget* who : {m_cast.owner, m_cast.member, m_cast.second, m_cast.admin, m_cast.reader, m_cast.sales})
            if (Number(0, 1))
                rights.entries[who->GetID()] = levels[Number(0, 3)];
        if (keepOwner)
            rights.entries[m_cast.owner->GetID()] = kFull;
        return rights;
    }
    static CabinetArgs FormOf(const ModelRights& rights)
    {
        std::vector<std::pair<std::string, std::string>> values;
        if (rights.all)
            values.emplace_back("All", std::to_string(rights.all));
        for (const auto& [id, level] : rights.entries)
            values.emplace_back(std::to_string(id), std::to_string(level));
        return CabinetArgs(values);
    }
    static std::string Describe(const ModelRights& rights)
    {
        std::string text = "{";
        if (rights.all)
            text += " All:" + std::to_string(rights.all);
        for (const auto& [id, level] : rights.entries)
            text += " " + std::to_string(id) + ":" + std::to_string(level);
        return text + " }";
    }

    // The stored folder of that id; null once deleted.
    static HSharedFolder* Existing(uint32_t folderID)
    {
        return dynamic_cast<HSharedFolder*>(HCabinetLogic::GetFoldersSet()->GetByID(folderID));
    }
    // The file with the folder its rights come from; null when either is gone.
    static HSharedFolder* FolderOfFile(uint32_t fileID)
    {
        HTarget* file = HCabinetLogic::FindFile(fileID);
        return file ? HCabinetLogic::GetFileFolder(file) : nullptr;
    }

    std::function<void()> PlanLock(HTarget* actor, std::string& what)
    {
        const uint32_t id = AnyFile();
        const int useLock = Number(0, 3) ? 1 : 0;
        HCabinetLogic::GetRoot()->SetProperty("UseLock", useLock);
        what = "lock " + std::to_string(id) + " (UseLock " + std::to_string(useLock) + ")";
        HSharedFolder* folder = FolderOfFile(id);
        if (!actor) {
            allowed = {10102};
        } else if (!useLock) {
            allowed = {kSucceeds};
        } else if (!folder || HCabinetLogic::IsFileRemoved(id)) {
            allowed = {501};
        } else if (FileDenies(id, folder->GetID(), actor, kFull)) {
            allowed = {10103};
        } else {
            const bool held = HCabinetLogic::GetLockingEditor(HCabinetLogic::GetFile(id)) != 0;
            allowed = {held ? 14902 : kSucceeds};
            checkResult = [id, actor] {
                HTarget* file = HCabinetLogic::FindFile(id);
                return file && HCabinetLogic::GetLockingEditor(file) == actor->GetID()
                           ? std::string()
                           : "the lock is not the locking user's\n";
            };
        }
        return [id] { HCabinetLogic::LockFile(id); };
    }

    // Taken away by the holder, or by someone with full control of the file.
    std::function<void()> PlanUnlock(HTarget* actor, std::string& what)
    {
        const uint32_t id = AnyFile();
        HTarget* file = HCabinetLogic::FindFile(id);
        HSharedFolder* folder = FolderOfFile(id);
        const uint32_t holder = file ? HCabinetLogic::GetLockingEditor(file) : 0;
        what = "unlock " + std::to_string(id) + " held by " + std::to_string(holder);
        // A file in the trash keeps its lock: nothing changes it there.
        if (!actor)
            allowed = {10102};
        else if (!file || HCabinetLogic::IsFileRemoved(id))
            allowed = {501};
        else if (holder == actor->GetID())
            allowed = {kSucceeds};
        else if (!folder)
            allowed = {501};
        else
            allowed = {Decided(actor, FileDenies(id, folder->GetID(), actor, kFull))};
        checkResult = [id] {
            HTarget* unlocked = HCabinetLogic::FindFile(id);
            return unlocked && unlocked->GetProperty("Editor")->IsEmpty() ? std::string() : "the lock stayed\n";
        };
        return [id] { HCabinetLogic::UnlockFile(id); };
    }

    std::function<void()> PlanRename(HTarget* actor, std::string& what)
    {
        const uint32_t id = AnyFile();
        const std::string subject = "R" + std::to_string(Number(0, 5));
        what = "rename " + std::to_string(id) + " " + subject;
        HSharedFolder* folder = FolderOfFile(id);
        if (!actor)
            allowed = {10102};
        else if (HCabinetLogic::IsFileRemoved(id) || !folder)
            allowed = {501};
        else if (FileDenies(id, folder->GetID(), actor, kFull))
            allowed = {10103};
        else
            allowed = {kSucceeds, 14901};
        return [id, subject] { HCabinetLogic::ModifyFileSubject(id, subject.c_str(), ""); };
    }

    std::function<void()> PlanFolderRights(HTarget* actor, std::string& what)
    {
        const uint32_t folder = Pick(folders);
        const ModelRights rights = RandomRights(true);
        what = "set the rights of folder " + std::to_string(folder) + " to " + Describe(rights);
        if (!Existing(folder)) {
            allowed = {501};
        } else {
            // The application's hidden folder has no owner: whoever may use
            // it, only the administrator rewrites its rights.
            allowed = {folder == folders[kHidden] ? Administrators(actor)
                                                  : Decided(actor, FolderDenies(folder, actor, kFull))};
            onSuccess = [this, folder, rights] { m_given[folder] = rights; };
        }
        return [folder, rights] { HCabinetLogic::SetFolderAccess(folder, FormOf(rights)); };
    }

    std::function<void()> PlanFileRights(HTarget* actor, std::string& what)
    {
        const uint32_t id = AnyFile();
        const ModelRights rights = RandomRights(false);
        what = "set the rights of file " + std::to_string(id) + " to " + Describe(rights);
        HSharedFolder* folder = FolderOfFile(id);
        if (!HCabinetLogic::FindFile(id) || HCabinetLogic::IsFileRemoved(id)) {
            allowed = {501};
        } else if (!folder) {
            allowed = {actor ? 501 : 10102};
        } else {
            const int decided = Decided(actor, FileDenies(id, folder->GetID(), actor, kFull));
            // In the hidden folder the one who added the file, with full
            // control, and the administrator.
            const bool adder = actor && HCabinetLogic::GetFile(id)->GetProperty("UID")->GetDWord() == actor->GetID();
            allowed = {folder->GetID() != folders[kHidden] ? decided
                       : adder && actor != m_cast.admin   ? decided
                                                          : Administrators(actor)};
            onSuccess = [this, id, rights] { m_given[id] = rights; };
        }
        return [id, rights] { HCabinetLogic::SetFileAccess(id, FormOf(rights)); };
    }

    // The sequence's named folders, or an unnamed one, which keeps its name;
    // now and then to a blank name, which no folder may take.
    std::function<void()> PlanFolderRename(HTarget* actor, std::string& what)
    {
        const uint32_t folder = folders[Pick(std::vector<int>{kRoot, kTop, kTeam, kGroup})];
        const bool blank = Number(0, 4) == 0;
        const std::string name = blank ? " \t" : "T" + std::to_string(Number(0, 5));
        what = "rename folder " + std::to_string(folder) + " '" + name + "'";
        HSharedFolder* existing = Existing(folder);
        if (!existing)
            allowed = {501};
        else if (HCabinetLogic::IsUnnamedFolder(existing))
            allowed = {kSucceeds};
        else if (const int decided = Decided(actor, FolderDenies(folder, actor, kFull)); decided != kSucceeds)
            allowed = {decided};
        else
            allowed = {blank ? 10204 : kSucceeds};
        return [folder, name] { HCabinetLogic::ModifyFolderName(folder, name.c_str()); };
    }

    // Only a user who may read a folder subscribes to it, recursively or not.
    std::function<void()> PlanSubscription(HTarget* actor, std::string& what)
    {
        const uint32_t folder = Pick(folders);
        const bool subscribe = Number(0, 3) != 0;
        const bool recursive = Number(0, 1);
        what = std::string(subscribe ? "subscribe to " : "unsubscribe from ") + std::to_string(folder) +
               (recursive ? " and below" : "");
        if (!actor)
            allowed = {10102};
        else if (!Existing(folder))
            allowed = {501};
        else
            allowed = {Decided(actor, FolderDenies(folder, actor, kRead))};
        return [folder, subscribe, recursive] { HCabinetLogic::SubscribeFolder(folder, subscribe, recursive); };
    }

    // The sub-folder to the root folder, the top folder or the group folder.
    std::function<void()> PlanFolderMove(HTarget* actor, std::string& what)
    {
        const uint32_t folder = folders[kTeam];
        const uint32_t target = folders[Pick(std::vector<int>{kRoot, kTop, kGroup})];
        what = "move folder " + std::to_string(folder) + " below " + std::to_string(target);
        HSharedFolder* existing = Existing(folder);
        if (!existing) {
            allowed = {501};
            return [folder, target] { HCabinetLogic::ModifyFolder(folder, "Team", "", target); };
        }
        const std::string name = existing->GetProperty("Name")->GetString();
        const bool moves = target != m_teamParent;
        allowed = {
            Decided(actor, FolderDenies(folder, actor, kFull) || (moves && FolderDenies(target, actor, kFull)))};
        onSuccess = [this, target] { m_teamParent = target; };
        checkResult = [folder, target] {
            HObject* parent = Existing(folder)->GetRelation("Parent", RELATION_LIST_LINK, nullptr);
            return parent && parent->GetID() == target ? std::string() : "the folder is not below its target\n";
        };
        return [folder, target, name] { HCabinetLogic::ModifyFolder(folder, name.c_str(), "", target); };
    }

    static bool Allows(const std::function<void()>& call) { return ThrownCode<HToolsException>(call) == -1; }

    // Every folder of the sequence that still exists, with each file listed
    // in it; each is named as a view names it.
    template <class OnFolder, class OnFile>
    void WalkListed(OnFolder onFolder, OnFile onFile) const
    {
        for (uint32_t id : folders) {
            HSharedFolder* folder = Existing(id);
            if (!folder)
                continue;
            onFolder(folder, "folder " + std::to_string(id));
            for (HObject* file : CabinetTotalsModelTest::MembersOf(folder->GetRelation("Files", RELATION_LIST, nullptr)))
                onFile(id, file, "file " + std::to_string(file->GetID()));
        }
    }

    // What the cabinet's lookups show the viewer.
    std::set<std::string> CabinetView(HTarget* viewer)
    {
        m_test.ActAs(viewer, viewer == m_cast.admin);
        std::set<std::string> view;
        const auto onFolder = [&](HSharedFolder* folder, const std::string& name) {
            if (HCabinetLogic::IsFolderReadable(folder))
                view.insert(name + " read");
            if (Allows([folder] { HCabinetLogic::CheckFolderFullAccess(folder); }))
                view.insert(name + " changed");
        };
        const auto onFile = [&](uint32_t, HObject* file, const std::string& name) {
            const uint32_t fileID = file->GetID();
            if (HCabinetLogic::IsFileReadable(file))
                view.insert(name + " read");
            if (Allows([fileID] { HCabinetLogic::GetSharedFileObject(fileID); }))
                view.insert(name + " opened");
            if (Allows([file] { HCabinetLogic::CheckFileFullAccess(file); }))
                view.insert(name + " changed");
            uint32_t folderID = 0;
            bool readable = true;
            if (HCabinetLogic::GetReadableFile(fileID, folderID, readable) && readable)
                view.insert(name + " in a readable folder");
            HBasicString<> folderName;
            if (HCabinetLogic::GetFileFolderName(fileID, folderName))
                view.insert(name + " folder named");
        };
        WalkListed(onFolder, onFile);
        return view;
    }

    // What the model says the viewer may see of the same.
    std::set<std::string> ModelView(HTarget* viewer) const
    {
        std::set<std::string> view;
        const auto onFolder = [&](HSharedFolder* folder, const std::string& name) {
            if (!FolderDenies(folder->GetID(), viewer, kRead))
                view.insert(name + " read");
            if (!FolderDenies(folder->GetID(), viewer, kFull))
                view.insert(name + " changed");
        };
        const auto onFile = [&](uint32_t folderID, HObject* file, const std::string& name) {
            if (!FileDenies(file->GetID(), folderID, viewer, kRead)) {
                for (const char* shown : {" read", " opened", " folder named"})
                    view.insert(name + shown);
            }
            if (!FileDenies(file->GetID(), folderID, viewer, kFull))
                view.insert(name + " changed");
            if (!FolderDenies(folderID, viewer, kRead))
                view.insert(name + " in a readable folder");
        };
        WalkListed(onFolder, onFile);
        return view;
    }

    CabinetTotalsModelTest& m_test;
    std::mt19937 m_random;
    SequenceCast m_cast;
    std::vector<HTarget*> m_users;
    std::vector<HTarget*> m_actors;
    ScratchDirectory& m_scratch;
    // The rights each folder and file was given, by id.
    std::map<uint32_t, ModelRights> m_given;
    uint32_t m_teamParent = 0;
    bool m_needsUser = true;
};

// The rows written through the store's connection: a refused step may write
// none and leave no change pending. (Cheaper than a digest of every row,
// which each step would pay.)
class StoreWrites {
public:
    explicit StoreWrites(HSQLiteDatabase& store) : m_store(store), m_writes(Count(store)) {}
    bool Unchanged() const { return !m_store.HasChanges() && Count(m_store) == m_writes; }

private:
    static int64_t Count(HSQLiteDatabase& store) { return sqlite3_total_changes64(store.GetConnection()); }

    HSQLiteDatabase& m_store;
    int64_t m_writes;
};

std::string Codes(const std::vector<int>& codes)
{
    std::string text;
    for (int code : codes)
        text += (text.empty() ? "" : " or ") + (code == kSucceeds ? std::string("success") : std::to_string(code));
    return text;
}

}  // namespace

TEST_F(CabinetTotalsModelTest, EveryTotalAndEveryStoredFileFollowsEveryOperation)
{
    const char* configured = std::getenv("QV_CABINET_SEQUENCES");
    const int sequences = configured ? std::atoi(configured) : 1000;
    const char* first = std::getenv("QV_CABINET_FIRST_SEED");
    constexpr int kSteps = 30;
    const int firstSeed = first ? std::atoi(first) : 1;
    const SequenceCast cast{owner, member, second, admin, reader, sales};
    for (int seed = firstSeed; seed < firstSeed + sequences && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RestartClock();
        As(owner);
        HSharedFolder* top = NewFolder(("Top" + std::to_string(seed)).c_str());
        HSharedFolder* team = NewFolder("Team", top);
        Sequence sequence(*this, static_cast<uint32_t>(seed), cast, scratch);
        const uint32_t topID = top->GetID();
        sequence.folders = {RootID(), topID, team->GetID(), groupID, hiddenID};
        sequence.StartRights();
        EndStep();
        std::string history;
        for (int step = 0; step < kSteps && !HasFailure(); ++step) {
            HTarget* user = sequence.AnyActor();
            As(user, user == admin);
            std::string what;
            const std::function<void()> operation = sequence.Plan(what);
            ASSERT_TRUE(cabinet.Commit(0));
            ASSERT_TRUE(main.Commit(0));
            BeginStep();
            const StoreWrites cabinetBefore(cabinet);
            const StoreWrites mainBefore(main);
            const auto noticesBefore = sequence.Notices();
            std::string violations;
            int code = kSucceeds;
            try {
                operation();
                EndStep();
            } catch (const HToolsException& refused) {
                code = refused.GetCode();
                what += " refused " + std::to_string(code);
                if (!cabinetBefore.Unchanged() || !mainBefore.Unchanged())
                    violations += "the refused step changed a store\n";
                // The disk held what the store names before; the recount
                // below finds any file the refused step moved.
                FailStep();
            }
            history += std::to_string(step) + " " + (user ? Text(user, "Name") : "guest") + ": " + what + "\n";
            const std::vector<int>& allowed = sequence.allowed;
            if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), code) == allowed.end())
                violations += "the model expects " + Codes(allowed) + "\n";
            if (code == kSucceeds && sequence.onSuccess)
                sequence.onSuccess();
            if (code == kSucceeds && sequence.checkResult)
                violations += sequence.checkResult();
            violations += diskFailure + Violations() + sequence.ViewViolations() +
                          Sequence::NoticeViolations(noticesBefore, sequence.Notices());
            ASSERT_TRUE(violations.empty()) << history << violations;
        }
        // The sequence leaves an empty cabinet behind, and no folder of its own.
        AsAdmin();
        sequence.StartRights();
        if (HObject* moved = HCabinetLogic::GetFoldersSet()->GetByID(sequence.folders[kTeam])) {
            As(owner);
            HCabinetLogic::ModifyFolder(moved->GetID(), "Team", "", topID);
            AsAdmin();
        }
        for (uint32_t id : sequence.files) {
            if (HTarget* file = HCabinetLogic::FindFile(id)) {
                file->RemoveProperty("Editor");
                if (HCabinetLogic::IsHiddenFolder(HCabinetLogic::GetFileFolder(file)))
                    HCabinetLogic::RemoveFile(id, "", true, true);
            }
        }
        for (uint32_t folder : {topID, groupID})
            while (HCabinetLogic::DeleteAllFiles(folder, true, true) != 0) {
            }
        HCabinetLogic::DeleteAllFiles(0, false, false);
        Advance(3 * 86400);
        HCabinetLogic::PurgeTrash();
        ASSERT_TRUE(HCabinetLogic::GetFoldersSet()->RemoveByID(topID));
        EndStep();
        ASSERT_TRUE(Violations().empty()) << history << Violations();
        ASSERT_TRUE(FilesOnDisk().empty()) << history << FilesOnDisk().begin()->first << " stays";
        if (seed % 25 == 0) {
            ASSERT_TRUE(cabinet.CommitAndReload(0));
            HSharedFolder::ForgetResolvedAccess();
        }
    }
}
