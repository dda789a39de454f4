// Random sequences of cabinet operations by several users, each step ending
// as a request ends (the stores commit, then the queued file actions run on
// a real folder; a failed step commits nothing and runs nothing). After
// every step the files on disk are exactly the bytes the store names, with
// their recorded sizes, and every stored total equals a recount from the
// files. A failure names its seed; QV_CABINET_SEQUENCES sets how many run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CabinetDiskCheck.h"
#include "CabinetUploads.h"

namespace {

class CabinetTotalsModelTest : public CabinetDiskTest {
public:
    void ActAs(HTarget* user, bool isAdmin) { As(user, isAdmin); }
    uint32_t RootID() { return HCabinetLogic::GetRootFolder()->GetID(); }
    void Advance(int32_t seconds) { system.requestTime += seconds; }
    static std::vector<HObject*> MembersOf(HObject* list) { return CabinetMembers(list); }

protected:
    void SetUp() override
    {
        CabinetDiskTest::SetUp();
        system.runner = &disk;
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
    uint32_t hiddenID = 0;
    uint32_t groupID = 0;
};

// One random sequence: its own folder tree beside the shared group and
// hidden folders, emptied again at the end.
class Sequence {
public:
    Sequence(CabinetTotalsModelTest& test, uint32_t seed, HTarget* owner, HTarget* member, HTarget* second,
             HTarget* admin, HTarget* sales, ScratchDirectory& scratch)
        : m_test(test), m_random(seed), m_users{owner, member, second, admin}, m_sales(sales), m_scratch(scratch)
    {
    }

    std::vector<uint32_t> folders;
    std::vector<uint32_t> files;

    template <class T>
    const T& Pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(m_random)];
    }
    int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    uint32_t AnyFile() { return files.empty() ? 99999 : Pick(files); }
    HTarget* AnyUser() { return Pick(m_users); }

    CabinetUpload NewUpload()
    {
        const std::string name = "f" + std::to_string(Number(0, 5)) + ".txt";
        return CabinetUpload(m_scratch, name, std::string(static_cast<size_t>(Number(0, 40)), 'b'));
    }

    // One random operation; what tells which, before it runs.
    void Step(std::string& what)
    {
        const std::string file = std::to_string(files.empty() ? 0 : files.back());
        switch (Number(0, 13)) {
        case 0:
        case 1: {
            CabinetUpload upload = NewUpload();
            const uint32_t folder = Pick(folders);
            const std::string subject = Number(0, 1) ? "" : "S" + std::to_string(Number(0, 5));
            const int32_t backs = Number(0, 3);
            what = "upload " + std::to_string(upload.GetSize()) + " bytes as '" + subject + "' " +
                   upload.GetFileName() + " with Backs " + std::to_string(backs) + " into " + std::to_string(folder);
            files.push_back(HCabinetLogic::AddFileFromUpload(subject.c_str(), "", "", backs, "", &upload, folder));
            what += " made " + std::to_string(files.back());
            return;
        }
        case 2:
        case 3: {
            CabinetUpload upload = NewUpload();
            const uint32_t id = AnyFile();
            const int useBack = Number(0, 3) ? 1 : 0;
            HCabinetLogic::GetRoot()->SetProperty("UseBack", useBack);
            what = "new version of " + std::to_string(id) + " (" + std::to_string(upload.GetSize()) +
                   " bytes, UseBack " + std::to_string(useBack) + ")";
            HCabinetLogic::UploadNewVersion(id, "", "", &upload);
            return;
        }
        case 4: {
            const uint32_t id = AnyFile();
            const int useLock = Number(0, 1);
            HCabinetLogic::GetRoot()->SetProperty("UseLock", useLock);
            const bool lock = Number(0, 1);
            what = std::string(lock ? "lock " : "unlock ") + std::to_string(id) + " (UseLock " +
                   std::to_string(useLock) + ")";
            lock ? HCabinetLogic::LockFile(id) : HCabinetLogic::UnlockFile(id);
            return;
        }
        case 5: {
            const uint32_t id = AnyFile();
            const uint32_t folder = Pick(folders);
            if (Number(0, 1)) {
                const std::string subject = "M" + std::to_string(Number(0, 5));
                what = "modify " + std::to_string(id) + " as " + subject + " into " + std::to_string(folder);
                HCabinetLogic::ModifyFile(id, subject.c_str(), "", "", Number(0, 3), "", folder);
            } else {
                what = "move " + std::to_string(id) + " to " + std::to_string(folder);
                HCabinetLogic::MoveFile(id, folder, false);
            }
            return;
        }
        case 6: {
            const uint32_t id = AnyFile();
            const std::string subject = "R" + std::to_string(Number(0, 5));
            what = "rename " + std::to_string(id) + " " + subject;
            HCabinetLogic::ModifyFileSubject(id, subject.c_str(), "");
            return;
        }
        case 7: {
            const uint32_t folder = folders[1];
            const std::string salesID = std::to_string(m_sales->GetID());
            const std::string ownerID = std::to_string(m_users[0]->GetID());
            if (Number(0, 1)) {
                what = "open " + std::to_string(folder) + " to all";
                HCabinetLogic::SetFolderAccess(folder, CabinetArgs{{"All", "100"}});
            } else {
                what = "narrow the rights of " + std::to_string(folder);
                HCabinetLogic::SetFolderAccess(folder, CabinetArgs{{ownerID.c_str(), "100"}, {salesID.c_str(), "10"}});
            }
            return;
        }
        case 8:
        case 9: {
            const uint32_t id = AnyFile();
            what = "remove " + std::to_string(id);
            HCabinetLogic::RemoveFile(id, "", false, false);
            return;
        }
        case 10: {
            const uint32_t id = AnyFile();
            HTarget* found = HCabinetLogic::FindFile(id);
            HSharedFolder* folder = found ? HCabinetLogic::GetFileFolder(found) : nullptr;
            const uint32_t folderID = folder ? folder->GetID() : Pick(folders);
            what = "restore " + std::to_string(id) + " into " + std::to_string(folderID);
            HCabinetLogic::RestoreFile(folderID, id, "");
            return;
        }
        case 11: {
            const uint32_t folder = Pick(folders);
            const bool deleteFolders = Number(0, 1);
            m_test.ActAs(m_users[3], true);
            what = "delete all of " + std::to_string(folder);
            HCabinetLogic::DeleteAllFiles(folder == m_test.RootID() ? 0 : folder, folder != m_test.RootID(),
                                          deleteFolders);
            return;
        }
        case 12: {
            const uint32_t id = AnyFile();
            HTarget* found = HCabinetLogic::FindFile(id);
            std::vector<uint32_t> entries;
            for (HObject* entry : CabinetTotalsModelTest::MembersOf(found ? found->GetObject("Logs") : nullptr))
                entries.push_back(entry->GetID());
            const uint32_t entry = entries.empty() ? 1 : Pick(entries);
            what = "roll " + std::to_string(id) + " back to " + std::to_string(entry);
            HCabinetLogic::RollbackFile(id, entry, "");
            return;
        }
        default: {
            const int32_t seconds = Number(0, 3) * 86400 / 2;
            what = "purge after " + std::to_string(seconds) + " seconds";
            m_test.Advance(seconds);
            HCabinetLogic::PurgeTrash();
            return;
        }
        }
    }

private:
    CabinetTotalsModelTest& m_test;
    std::mt19937 m_random;
    std::vector<HTarget*> m_users;
    HTarget* m_sales;
    ScratchDirectory& m_scratch;
};

}  // namespace

TEST_F(CabinetTotalsModelTest, EveryTotalAndEveryStoredFileFollowsEveryOperation)
{
    const char* configured = std::getenv("QV_CABINET_SEQUENCES");
    const int sequences = configured ? std::atoi(configured) : 400;
    const char* first = std::getenv("QV_CABINET_FIRST_SEED");
    constexpr int kSteps = 30;
    const int firstSeed = first ? std::atoi(first) : 1;
    for (int seed = firstSeed; seed < firstSeed + sequences && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        As(owner);
        HSharedFolder* top = NewFolder(("Top" + std::to_string(seed)).c_str());
        HSharedFolder* team = NewFolder("Team", top);
        Grant(top, {{owner, HAccess::kFull}, {member, HAccess::kFull}, {sales, HAccess::kRead}});
        Sequence sequence(*this, static_cast<uint32_t>(seed), owner, member, second, admin, sales, scratch);
        const uint32_t topID = top->GetID();
        sequence.folders = {RootID(), topID, team->GetID(), groupID, hiddenID};
        EndStep();
        std::string history;
        for (int step = 0; step < kSteps && !HasFailure(); ++step) {
            HTarget* user = sequence.AnyUser();
            As(user, user == admin);
            std::string what;
            BeginStep();
            try {
                sequence.Step(what);
                EndStep();
            } catch (const HToolsException& refused) {
                what += " refused " + std::to_string(refused.GetCode());
                FailStep();
            }
            history += std::to_string(step) + " " + (user ? Text(user, "Name") : "guest") + ": " + what + "\n";
            const std::string violations = diskFailure + Violations();
            ASSERT_TRUE(violations.empty()) << history << violations;
        }
        // The sequence leaves an empty cabinet behind.
        AsAdmin();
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
        EndStep();
        ASSERT_TRUE(Violations().empty()) << Violations();
        ASSERT_TRUE(FilesOnDisk().empty());
        if (seed % 25 == 0) {
            ASSERT_TRUE(cabinet.CommitAndReload(0));
            HSharedFolder::ForgetResolvedAccess();
        }
    }
}
