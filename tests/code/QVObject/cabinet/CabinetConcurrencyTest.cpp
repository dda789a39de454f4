// Sixteen processes upload, version and remove files in one shared folder
// at once, each operation one request on the real SQLite stores of a
// scratch data root: open the stores (with a short wait, so that some
// requests meet a held store), act, commit, close, then move the bytes.
// Every request either commits or meets the busy store (102) and changes
// nothing; afterwards every uploaded file is still there (in the folder or
// in the trash) with one version per committed upload, the files on disk
// are exactly those the store names, and the totals equal a recount.
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CabinetDiskCheck.h"
#include "CabinetUploads.h"
#include "ChildProcesses.h"
#include "objects/store/StoreOpenError.h"

namespace {

constexpr int kProcesses = 16;
constexpr int kRequests = 15;
constexpr int kRetrySeconds = 1;
// Worker 0 first holds the cabinet store this long and lets go without a
// change, so that other requests certainly meet it busy.
constexpr int kHoldMilliseconds = 1500;
constexpr int kBusy = 102;

class CabinetConcurrencyTest : public CabinetDiskTest {
protected:
    void SetUp() override
    {
        CabinetDiskTest::SetUp();
        HCabinetLogic::GetRoot()->SetProperty("UseBack", 1);
        HSharedFolder* shared = NewFolder("Shared");
        Grant(shared, {}, HAccess::kFull);
        folderID = shared->GetID();
        userIDs = {owner->GetID(), second->GetID(), member->GetID()};
        ASSERT_TRUE(cabinet.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        ASSERT_TRUE(cabinet.Close(nullptr));
        ASSERT_TRUE(main.Close(nullptr));
    }
    // One request of a worker process: "upload <id>", "version <id>" or
    // "remove <id>" for what it committed, "busy" when a store stayed held
    // past the wait, anything else for a fault.
    std::string Request(int worker, int request, std::mt19937& random)
    {
        HSQLiteDatabase mainStore;
        HSQLiteDatabase cabinetStore;
        HDatabaseException error(0);
        if (!mainStore.Open((scratch / "main.odbx").c_str(), HDatabase::kReadOnly, &error, kRetrySeconds, nullptr) ||
            !cabinetStore.Open((scratch / "cabinet.odbx").c_str(), 3, &error, kRetrySeconds, nullptr)) {
            const int code = GetStoreOpenError(error);
            return code == kBusy ? "busy" : "open failed with " + std::to_string(code);
        }
        StoreTestSystem requestSystem(mainStore, cabinetStore, "Cabinet");
        DiskFileActions disk;
        requestSystem.fileDirectory = system.fileDirectory;
        requestSystem.runner = &disk;
        requestSystem.loginUser =
            InterfaceOf<HCollection>(mainStore.GetRoot()->GetObject("Users"))->GetByID(userIDs[worker % 3]);
        HSharedFolder::ForgetResolvedAccess();

        std::string done;
        try {
            done = Act(worker, request, random);
        } catch (const HToolsException& refused) {
            return "refused with " + std::to_string(refused.GetCode());
        }
        if (!cabinetStore.Commit(0) || !cabinetStore.Close(nullptr) || !mainStore.Close(nullptr))
            return "commit failed";
        const std::string failure = disk.Run();
        return failure.empty() ? done : "file action failed: " + failure;
    }

    bool HoldCabinetStore()
    {
        HSQLiteDatabase held;
        if (!held.Open((scratch / "cabinet.odbx").c_str(), 3, nullptr, 10, nullptr))
            return false;
        usleep(kHoldMilliseconds * 1000);
        return held.Close(nullptr);
    }

    std::string Act(int worker, int request, std::mt19937& random)
    {
        const std::vector<HObject*> files =
            CabinetMembers(HCabinetLogic::GetFolder(folderID)->GetRelation("Files", RELATION_LIST, nullptr));
        const int choice = std::uniform_int_distribution<int>(0, 9)(random);
        const std::string bytes(static_cast<size_t>(std::uniform_int_distribution<int>(1, 3000)(random)), 'c');
        // Unique names: a file without a title is named by its upload.
        const std::string name = "w" + std::to_string(worker) + "-" + std::to_string(request) + ".txt";
        if (files.empty() || choice < 4) {
            CabinetUpload upload(scratch, name, bytes);
            return "upload " + std::to_string(HCabinetLogic::AddFileFromUpload("", "", "", 2, "", &upload, folderID));
        }
        const uint32_t id = files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(random)]->GetID();
        if (choice < 8) {
            CabinetUpload upload(scratch, name, bytes);
            HCabinetLogic::UploadNewVersion(id, "", "", &upload);
            return "version " + std::to_string(id);
        }
        HCabinetLogic::RemoveFile(id, "", false, false);
        return "remove " + std::to_string(id);
    }

    uint32_t folderID = 0;
    std::vector<uint32_t> userIDs;
};

TEST_F(CabinetConcurrencyTest, EveryRequestCommitsOrMeetsTheBusyStoreAndNothingIsLost)
{
    ASSERT_TRUE(RunChildProcessesTogether(kProcesses, [this](int worker) {
        std::mt19937 random(static_cast<uint32_t>(worker) + 1);
        std::ofstream out(scratch / ("out" + std::to_string(worker)));
        if (worker == 0 && !HoldCabinetStore())
            return false;
        for (int request = 0; request < kRequests; ++request)
            out << Request(worker, request, random) << "\n";
        return static_cast<bool>(out.flush());
    }));

    std::set<uint32_t> uploaded;
    std::set<uint32_t> removed;
    std::map<uint32_t, int> versions;
    int busy = 0;
    for (int worker = 0; worker < kProcesses; ++worker) {
        std::istringstream lines(ScratchDirectory::Read(scratch / ("out" + std::to_string(worker))));
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            if (line == "busy") {
                ++busy;
                continue;
            }
            std::istringstream words(line);
            std::string kind;
            uint32_t id = 0;
            ASSERT_TRUE(words >> kind >> id && (kind == "upload" || kind == "version" || kind == "remove"))
                << "worker " << worker << ": " << line;
            if (kind == "upload")
                EXPECT_TRUE(uploaded.insert(id).second) << "id " << id << " handed out twice";
            else if (kind == "version")
                ++versions[id];
            else
                EXPECT_TRUE(removed.insert(id).second) << "file " << id << " removed twice";
        }
        EXPECT_EQ(count, kRequests) << "worker " << worker;
    }
    RecordProperty("busy", busy);
    EXPECT_GT(busy, 0);
    EXPECT_LT(busy, kProcesses * kRequests);

    ASSERT_TRUE(main.Open((scratch / "main.odbx").c_str(), 3, nullptr, 10, nullptr));
    ASSERT_TRUE(cabinet.Open((scratch / "cabinet.odbx").c_str(), 3, nullptr, 10, nullptr));
    HSharedFolder::ForgetResolvedAccess();
    EXPECT_EQ(Violations(), "");

    std::set<uint32_t> stored;
    for (HObject* file : CabinetMembers(HCabinetLogic::GetFiles()))
        stored.insert(file->GetID());
    EXPECT_EQ(stored, uploaded);
    std::set<uint32_t> trashed;
    for (HObject* file : CabinetMembers(HCabinetLogic::GetRoot()->GetRelation("Trush", RELATION_LIST, nullptr)))
        trashed.insert(file->GetID());
    EXPECT_EQ(trashed, removed);
    std::set<uint32_t> listed;
    for (HObject* file : CabinetMembers(HCabinetLogic::GetFolder(folderID)->GetRelation("Files", RELATION_LIST, nullptr)))
        listed.insert(file->GetID());
    for (uint32_t id : uploaded) {
        EXPECT_EQ(listed.count(id), removed.count(id) ? 0U : 1U) << id;
        int versionEntries = 0;
        for (HObject* entry : CabinetMembers(HCabinetLogic::GetFile(id)->GetObject("Logs")))
            versionEntries += HCabinetLogic::IsVersionLog(entry);
        EXPECT_EQ(versionEntries, 1 + versions[id]) << "file " << id;
    }
}

}  // namespace
