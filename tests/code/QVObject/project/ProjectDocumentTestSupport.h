// Test fixture of project documents, comments and drafts: the project
// fixture with a real file folder in the scratch directory (its actions
// recorded, not run), documents made below an owner the way the stores
// hold them, upload drafts of a user with their bytes on disk, and readers
// of the recorded file actions and of comment lists.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/ProjectDrafts.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

class ProjectDocumentTest : public ProjectTest {
public:
    static constexpr int32_t kNow = 1700000000;

    void SetUp() override
    {
        ProjectTest::SetUp();
        system.requestTime = kNow;
        std::filesystem::create_directories(scratch / "files");
        system.fileDirectory = scratch / "files";
    }

    // A file of the file folder: folder/id[/sub].
    std::string FilePath(const char* folder, uint32_t id, uint32_t sub = 0)
    {
        std::string path = system.fileDirectory + "/" + folder + "/" + std::to_string(id);
        return sub ? path + "/" + std::to_string(sub) : path;
    }
    void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Move(const std::string& from, const std::string& to) { return "move " + from + " -> " + to; }
    std::string Copy(const std::string& from, const std::string& to) { return "copy " + from + " -> " + to; }
    std::string Remove(const std::string& path) { return "remove " + path; }
    std::vector<std::string>& Actions() { return system.actions.actions; }

    // "Config"/"Cabinet" "AttachedFileLimit" in KiB.
    void SetAttachmentLimit(int32_t kib)
    {
        HObject* config = main.GetRoot()->GetObject("Config");
        if (!config)
            config = AddRootChild(main, "Config");
        GetChildObject(config, "Cabinet", IFACE_TARGET, "Object")->SetProperty("AttachedFileLimit", kib);
    }

    // The acting user's draft with a name and notify list, and a file of
    // that size (none for a negative size).
    HObject* WriteDraft(const char* name, std::initializer_list<uint32_t> notify = {}, int32_t fileSize = -1,
                        bool isNew = true)
    {
        HObject* draft = HProjectLogic::GetDraft();
        draft->SetProperty("Name", name);
        draft->SetProperty("Contents", (std::string(name) + " text").c_str());
        auto* list = InterfaceOf<HVector>(GetChildObject(draft, "Notify", IFACE_VECTOR, "Items"));
        for (uint32_t id : notify)
            list->Add(IdValue(id));
        if (fileSize >= 0) {
            HObject* file = GetChildObject(draft, "File", IFACE_TARGET, "Object");
            file->SetProperty("FileName", "plan.pdf");
            file->SetProperty("Size", fileSize);
            if (isNew)
                file->SetProperty("IsNew", 1);
            WriteFile(FilePath("Personal", system.loginUser->GetID(), file->GetID()), std::string(fileSize, 'x'));
        }
        return draft;
    }
    HObject* DraftFile() { return HProjectLogic::GetDraft()->GetObject("File"); }

    // A document of the project below the owner, written by the user.
    HProjectDoc* NewDocument(HProject* project, HObject* owner, HObject* by, const char* name = "Doc")
    {
        auto* docs = InterfaceOf<HCollection>(GetChildObject(project, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
        auto* doc = dynamic_cast<HProjectDoc*>(store.CreateObject(HProjectDoc::kClassName));
        EXPECT_EQ(docs->Add(doc), 1);
        EXPECT_EQ(InterfaceOf<HCollection>(GetRelationObject(owner, "Documents", 2, "Parent", "Relation"))->Add(doc),
                  1);
        doc->SetProperty("Name", name);
        doc->SetProperty("UID", IdValue(by->GetID()));
        doc->SetProperty("CTime", HValue().SetTimeStamp(kNow - 1000));
        return doc;
    }
    // A comment in the document's list as older versions stored one: no
    // number.
    HObject* OldComment(HObject* doc, HObject* by, const char* text, int32_t time)
    {
        auto* comments = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = store.CreateObject("Object");
        EXPECT_EQ(comments->AddTail(comment), 1);
        comment->SetProperty("Contents", text);
        comment->SetProperty("UID", IdValue(by->GetID()));
        comment->SetProperty("TimeStamp", HValue().SetTimeStamp(time));
        return comment;
    }

    // An upload draft of the user ("Personal"/"Draft"/"Files") with its bytes.
    uint32_t UploadDraft(HObject* user, const char* name, int32_t size)
    {
        HObject* personal = LoginUserPersonal(main, user);
        HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, "Object");
        auto* files = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        HPersist* entry = main.CreateObject("Object");
        EXPECT_EQ(files->AddTail(entry), 1);
        entry->SetProperty("FileName", name);
        entry->SetProperty("Size", size);
        WriteFile(FilePath("Personal", user->GetID(), entry->GetID()), std::string(size, 'y'));
        return entry->GetID();
    }

    static std::vector<int32_t> Numbers(HObject* doc)
    {
        std::vector<int32_t> numbers;
        auto* comments = InterfaceOf<HCollection>(doc->GetObject("Comments"));
        for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();)
            numbers.push_back(it->GetNext()->GetProperty("Number")->GetInt());
        return numbers;
    }
    static std::vector<uint32_t> VectorIds(HObject* owner, const char* name)
    {
        return GetVectorIds(owner ? owner->GetObject(name) : nullptr);
    }
    static HRecord* Record(HObject* owner, const char* name)
    {
        return owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
    }
    uint32_t Id(HObject* object) { return object->GetID(); }
};
