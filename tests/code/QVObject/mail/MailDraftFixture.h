// Test fixture of compose state and drafts: the per-user mail system with a
// compose draft object below each user's "Personal"/"Draft", uploaded draft
// files written to the file area, and a small cabinet behind the mail
// cabinet hooks that keeps its files in a table the test reads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MailFolderFixture.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/myfolder/MyFolders.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace mailtest {

class DraftMailSystem : public PerUserMailSystem {
public:
    using PerUserMailSystem::PerUserMailSystem;
    HObject* GetDraftObject(bool admin) override
    {
        if (admin || !hasDraft)
            return nullptr;
        HObject* root = GetChildObject(GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        HObject* slot = GetChildObject(root, "1", IFACE_TARGET, "Object");
        return GetChildObject(slot, "compose", IFACE_TARGET, "Object");
    }
    bool hasDraft = true;
};

struct CabinetFile {
    uint32_t folder;
    int64_t size;
    std::string name, group;
    bool removed = false;
};

// The cabinet: hidden folder 900 + user id, files from 5001 on.
struct FakeCabinet {
    static FakeCabinet& Get()
    {
        static FakeCabinet cabinet;
        return cabinet;
    }
    void Bind()
    {
        *this = FakeCabinet();
        HMailCabinetHooks& hooks = GetMailCabinetHooks();
        hooks.getHiddenFolder = [](uint32_t userID, bool create) -> uint32_t {
            FakeCabinet& cabinet = Get();
            if (create)
                cabinet.folders.insert(900 + userID);
            return cabinet.folders.count(900 + userID) ? 900 + userID : 0;
        };
        hooks.addFile = [](uint32_t folder, const char* group, const char* path, const char* name) -> uint32_t {
            FakeCabinet& cabinet = Get();
            std::error_code error;
            const auto size = std::filesystem::file_size(path, error);
            if (error)
                return 0;
            const uint32_t id = cabinet.nextID++;
            cabinet.files[id] = {folder, static_cast<int64_t>(size), name ? name : "", group ? group : ""};
            return id;
        };
        hooks.removeFile = [](uint32_t id) { Get().files.at(id).removed = true; };
        hooks.isFileInFolder = [](uint32_t id, uint32_t folder) {
            auto found = Get().files.find(id);
            return found != Get().files.end() && found->second.folder == folder;
        };
        hooks.isFileRemoved = [](uint32_t id) {
            auto found = Get().files.find(id);
            return found == Get().files.end() || found->second.removed;
        };
        hooks.getFileSize = [](uint32_t id) -> int64_t {
            auto found = Get().files.find(id);
            return found == Get().files.end() ? 0 : found->second.size;
        };
        hooks.getFileSizeLimit = [](uint32_t) { return Get().fileSizeLimit; };
    }
    static void Unbind() { GetMailCabinetHooks() = HMailCabinetHooks(); }

    std::set<uint32_t> folders;
    std::map<uint32_t, CabinetFile> files;
    int64_t fileSizeLimit = 0;
    uint32_t nextID = 5001;
};

// The integers of the object's value list of that name, in order.
inline std::vector<int32_t> Ids(HObject* object, const char* name)
{
    std::vector<int32_t> ids;
    if (auto* list = dynamic_cast<HValues*>(object->GetObject(name))) {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            ids.push_back(list->GetAt(i)->GetInt());
    }
    return ids;
}

class MailDraftTest : public ::testing::Test {
protected:
    MailDraftTest()
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        SetMyFolderServices(&services);
        FakeCabinet::Get().Bind();
        EXPECT_TRUE(store.Create((scratch / "personal.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        system.ActAs(kOwner);
    }
    ~MailDraftTest() override
    {
        FakeCabinet::Unbind();
        SetMyFolderServices(nullptr);
        store.Close(nullptr);
    }
    static FakeCabinet& cabinet() { return FakeCabinet::Get(); }

    // An uploaded draft file of the acting user holding bytes; its id.
    uint32_t Upload(const char* name, const std::string& bytes)
    {
        HObject* draft = GetChildObject(system.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        auto* files = dynamic_cast<HContainerList*>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = store.CreateObject("Object");
        files->AddTail(file);
        HValue value;
        file->SetProperty("FileName", name);
        file->SetProperty("Size", value.SetInt(static_cast<int32_t>(bytes.size())));
        file->SetProperty("TimeStamp", value.SetInt(system.now));
        const std::filesystem::path path = DraftFilePath(file->GetID());
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return file->GetID();
    }
    // The folders, maps and settings objects the users' first mail
    // operations make, so that a refused call can be seen to change nothing.
    void PrepareUsers(std::initializer_list<uint32_t> users)
    {
        const uint32_t actor = system.userID;
        system.GetObject("Users");
        for (uint32_t user : users) {
            system.ActAs(user);
            GetMailElementMap();
            GetMailUnsentFolder();
            GetMailConfigObject();
            // The first read of a counter writes its 64-bit form.
            GetReceptSize();
            GetSentSize();
            GetNoteSize();
            GetChildObject(system.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        }
        system.ActAs(actor);
    }
    // Back to the last commit, as after an aborted request.
    void ReopenStore()
    {
        store.Close(nullptr);
        ASSERT_TRUE(store.Open((scratch / "personal.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    DraftMailSystem system{store, scratch / "files"};
    MailScriptHost host;
    CountingRemovalServices services;
};

} // namespace mailtest
