// The cabinet's stored files on a real folder: the request's file actions,
// run for real when the request ends, the check that the files on disk are
// exactly the bytes the store names and that every stored total equals a
// recount from the files, and the fixture of tests on such a folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "CabinetUploads.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/ObjectLookup.h"

class DiskFileActions : public HFileActions {
public:
    void QueueFileMove(const char* source, const char* destination, bool) override
    {
        std::string from = source;
        std::string to = destination;
        m_actions.push_back([from, to] { std::filesystem::rename(from, to); });
    }
    bool QueueFileCopy(const char* source, const char* destination) override
    {
        std::string from = source;
        std::string to = destination;
        m_actions.push_back([from, to] {
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        });
        return true;
    }
    bool QueueUploadSave(HUploadedFile* upload, const char* destination) override
    {
        std::string from = upload->GetTemporaryPath();
        std::string to = destination;
        m_actions.push_back([from, to] {
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        });
        return true;
    }
    void QueueFileRemove(const char* path) override
    {
        std::string target = path;
        m_actions.push_back([target] { unlink(target.c_str()); });
    }
    // The first action that fails, as text; empty when all ran.
    std::string Run()
    {
        std::string failure;
        for (const auto& action : m_actions) {
            try {
                action();
            } catch (const std::filesystem::filesystem_error& error) {
                if (failure.empty())
                    failure = error.what();
            }
        }
        m_actions.clear();
        return failure;
    }
    void Drop() { m_actions.clear(); }

private:
    std::vector<std::function<void()>> m_actions;
};

// The names and sizes of the files in the file area's "Cabinet" folder.
inline std::map<std::string, int64_t> CabinetFilesOnDisk(const std::string& fileDirectory)
{
    std::map<std::string, int64_t> files;
    for (const auto& entry : std::filesystem::directory_iterator(fileDirectory + "/Cabinet"))
        files[entry.path().filename().string()] = static_cast<int64_t>(entry.file_size());
    return files;
}

inline std::vector<HObject*> CabinetMembers(HCollection* collection)
{
    std::vector<HObject*> members;
    for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext();)
        members.push_back(it->GetNext());
    return members;
}

inline std::vector<HObject*> CabinetMembers(HObject* list)
{
    return CabinetMembers(InterfaceOf<HCollection>(list));
}

// The folder at the top of the folder's "Parent" chain.
inline HObject* CabinetTopFolder(HObject* folder)
{
    auto* target = InterfaceOf<HTarget>(folder);
    for (int depth = 0; target && depth < 1000; ++depth) {
        auto* parent = InterfaceOf<HTarget>(target->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
        if (!parent)
            return target;
        target = parent;
    }
    return nullptr;
}

// The group folders, read straight from the cabinet's "Groups" map.
inline std::set<HObject*> CabinetGroupFolders()
{
    std::set<HObject*> folders;
    HObject* relation = HCabinetLogic::GetRoot()->GetRelation("Groups", RELATION_MAP, nullptr);
    auto* groups = InterfaceOf<HMap>(relation);
    if (!groups)
        return folders;
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* it = groups->Iterate(); it && it->HasNext();) {
        if (HObject* folder = it->GetNext())
            folders.insert(folder);
    }
    return folders;
}

// What the store names, recounted from the files alone: the bytes each
// stored file must have, each folder's own size and the trash's. Empty when
// all agree.
inline std::string CabinetRecountViolations(const std::string& fileDirectory)
{
    std::ostringstream out;
    std::map<std::string, int64_t> named;
    std::map<uint32_t, uint64_t> folderSizes;
    std::set<uint32_t> inTrash;
    for (HObject* file : CabinetMembers(HCabinetLogic::GetRoot()->GetRelation("Trush", RELATION_LIST, nullptr)))
        inTrash.insert(file->GetID());
    uint64_t trash = 0;
    // The root's summed total: the files below the root or a group folder
    // (not those of the hidden folders) and the trash.
    HSharedFolder* root = HCabinetLogic::GetRootFolder();
    const std::set<HObject*> groupFolders = CabinetGroupFolders();
    uint64_t shown = 0;
    for (HObject* file : CabinetMembers(HCabinetLogic::GetFiles())) {
        named[std::to_string(file->GetID())] = file->GetProperty("Size")->GetInt();
        for (HObject* entry : CabinetMembers(file->GetObject("Logs"))) {
            if (entry->GetProperty("Back")->GetInt() == 1)
                named[std::to_string(entry->GetID())] = entry->GetProperty("Size")->GetInt();
        }
        const uint64_t total = HCabinetLogic::GetFileTotalSize(file);
        HSharedFolder* folder = HCabinetLogic::GetFileFolder(file);
        // A removed file may outlive its folder, in the trash only.
        if (!folder && !inTrash.count(file->GetID()))
            out << "file " << file->GetID() << " has no folder outside the trash\n";
        auto* listed = InterfaceOf<HCollection>(folder ? folder->GetRelation("Files", RELATION_LIST, nullptr) : nullptr);
        const bool inFolder = listed && listed->ContainsID(file->GetID());
        if (folder && inFolder == (inTrash.count(file->GetID()) != 0))
            out << "file " << file->GetID() << " is in its folder and the trash alike, or in neither\n";
        if (inTrash.count(file->GetID())) {
            trash += total;
        } else if (folder) {
            folderSizes[folder->GetID()] += total;
            HObject* top = CabinetTopFolder(folder);
            if (top == root || groupFolders.count(top))
                shown += total;
        }
    }
    shown += trash;
    const std::map<std::string, int64_t> onDisk = CabinetFilesOnDisk(fileDirectory);
    if (named != onDisk) {
        out << "disk holds";
        for (const auto& [name, size] : onDisk)
            out << " " << name << ":" << size;
        out << "; the store names";
        for (const auto& [name, size] : named)
            out << " " << name << ":" << size;
        out << "\n";
    }
    for (HObject* each : CabinetMembers(HCabinetLogic::GetFoldersSet())) {
        auto* folder = dynamic_cast<HSharedFolder*>(each);
        if (folder && HCabinetLogic::GetFolderOwnSize(folder) != folderSizes[folder->GetID()])
            out << "folder " << folder->GetID() << " says " << HCabinetLogic::GetFolderOwnSize(folder) << ", holds "
                << folderSizes[folder->GetID()] << "\n";
    }
    if (HCabinetLogic::GetFolderTotalSize(root) != shown)
        out << "root total says " << HCabinetLogic::GetFolderTotalSize(root) << ", holds " << shown << "\n";
    if (HCabinetLogic::GetTrashSize() != trash)
        out << "trash says " << HCabinetLogic::GetTrashSize() << ", holds " << trash << "\n";
    return out.str();
}

// The cabinet's fixture with the server's limits and a real file area in
// the scratch folder.
class CabinetDiskTest : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        SetServer(&server);
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(system.fileDirectory + "/Cabinet");
    }
    void TearDown() override { SetServer(nullptr); }

    std::string Violations() { return CabinetRecountViolations(system.fileDirectory); }

    CabinetServer server;
};
