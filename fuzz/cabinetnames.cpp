// Names from requests as the cabinet takes them: a new folder's name and
// memo, a folder's new name, an upload's file name, a file's title, a new
// version's file name, and the folder and file names that a stored file's
// path is built from (the file area folder of a taken-over file, the text
// reader's folder and file name). Each goes through the cabinet's own
// operation, which either refuses it with an exception or accepts it. An
// accepted folder name is valid UTF-8 and stored as given; an accepted file
// name or title is stored as given; every path the cabinet queues a file
// action for, and every path it builds from the name, lies inside the file
// area; and the text reader never reads the file placed just outside it.
//
// Input: the name (a zero byte ends it, as it ends a request's C string).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "StoreFuzzSystem.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr uint32_t kStoredID = 7;
constexpr const char* kOutsideText = "outside the file area";

// The file area in the scratch folder, with a file of the "Personal" area
// inside it and one of the same id just outside it, and the bytes every
// upload brings.
struct FileArea {
    std::string folder;
    std::string upload;
    FileArea() : folder(ScratchFolder() + "/files"), upload(ScratchFolder() + "/upload")
    {
        WriteWholeFile(upload, reinterpret_cast<const uint8_t*>("bytes"), 5);
        std::filesystem::create_directories(folder + "/Personal");
        std::filesystem::create_directories(folder + "/Cabinet");
        const std::string inside = "inside";
        WriteWholeFile(folder + "/Personal/" + std::to_string(kStoredID),
                       reinterpret_cast<const uint8_t*>(inside.data()), inside.size());
        WriteWholeFile(ScratchFolder() + "/" + std::to_string(kStoredID),
                       reinterpret_cast<const uint8_t*>(kOutsideText), std::strlen(kOutsideText));
    }
};

const FileArea& GetFileArea()
{
    static const FileArea area;
    return area;
}

// The path as the file system resolves it lies below the file area.
bool IsInsideFileArea(const char* path)
{
    const std::string area = GetFileArea().folder + "/";
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    return normal.size() > area.size() && normal.compare(0, area.size(), area) == 0;
}

// Records nothing and runs nothing: it only checks every path it is given.
class CheckedFileActions : public HFileActions {
public:
    void QueueFileMove(const char* source, const char* destination, bool) override
    {
        FUZZ_CHECK(IsInsideFileArea(source));
        FUZZ_CHECK(IsInsideFileArea(destination));
    }
    bool QueueFileCopy(const char*, const char* destination) override
    {
        FUZZ_CHECK(IsInsideFileArea(destination));
        return true;
    }
    bool QueueUploadSave(HUploadedFile*, const char* destination) override
    {
        FUZZ_CHECK(IsInsideFileArea(destination));
        return true;
    }
    void QueueFileRemove(const char* path) override { FUZZ_CHECK(IsInsideFileArea(path)); }
};

// The cabinet store's root as "Cabinet", the users in the main store; the
// file area on disk, every file action checked.
class CabinetFuzzSystem : public StoreFuzzSystem, public HGeneralServer {
public:
    CabinetFuzzSystem(HDatabase& cabinet, HDatabase& main) : StoreFuzzSystem(cabinet, "Cabinet"), m_main(main)
    {
        SetServer(this);
    }
    ~CabinetFuzzSystem() override { SetServer(nullptr); }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Users") == 0)
            return m_main.GetRoot()->GetObject("SystemUsers");
        return StoreFuzzSystem::GetObject(name);
    }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return true; }
    const char* GetFileDirectory() override { return GetFileArea().folder.c_str(); }
    HFileActions& GetFileActions() override { return m_actions; }

    bool admin = false;

private:
    HDatabase& m_main;
    CheckedFileActions m_actions;
};

// An upload of a few bytes under the name, as the request hands it over.
class NamedUpload : public HUploadedFile {
public:
    explicit NamedUpload(const char* name) : m_name(name) {}
    const char* GetPartName() const override { return "File"; }
    const char* GetFileName() const override { return m_name; }
    int32_t GetSize() const override { return 5; }
    std::string ReadFirstBytes(size_t count) const override { return std::string("bytes").substr(0, count); }
    const char* GetTemporaryPath() const override { return GetFileArea().upload.c_str(); }
    int MoveTo(const char*) override { return 0; }

private:
    const char* m_name;
};

bool PlainTextType(const char*, HBasicString<>& mainType, HBasicString<>& subType)
{
    mainType = "text";
    subType = "plain";
    return true;
}

// Runs the operation; false when the cabinet refused it.
template <class Operation>
bool Accepts(Operation operation)
{
    try {
        operation();
        return true;
    } catch (const HToolsException&) {
        return false;
    }
}

std::string Stored(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// A folder of its own for each check, so that no name met earlier stands in
// the way of the files the check makes.
uint32_t NewFolder()
{
    return HCabinetLogic::CreateFolder("Folder", "", 0, false);
}

void CheckFolderNames(const char* name)
{
    uint32_t folderID = 0;
    const auto checkStored = [&] {
        HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
        FUZZ_CHECK(IsValidUTF8(name, static_cast<int>(std::strlen(name))));
        FUZZ_CHECK(Stored(folder, "Name") == name);
    };
    if (Accepts([&] { folderID = HCabinetLogic::CreateFolder(name, name, 0, false); }))
        checkStored();
    if (folderID == 0)
        folderID = NewFolder();
    if (Accepts([&] { HCabinetLogic::ModifyFolderName(folderID, name); }))
        checkStored();
    if (Accepts([&] { HCabinetLogic::ModifyFolder(folderID, name, name, 0); }))
        checkStored();
}

void CheckFileNames(const char* name)
{
    NamedUpload upload(name);
    uint32_t fileID = 0;
    if (Accepts([&] { fileID = HCabinetLogic::AddFileFromUpload("", "", "", 0, "", &upload, NewFolder()); }))
        FUZZ_CHECK(Stored(HCabinetLogic::GetFile(fileID), "FileName") == name);
    NamedUpload plain("plain.txt");
    const uint32_t titled = HCabinetLogic::AddFileFromUpload("Title", "", "", 0, "", &plain, NewFolder());
    if (Accepts([&] { HCabinetLogic::ModifyFileSubject(titled, name, ""); }))
        FUZZ_CHECK(Stored(HCabinetLogic::GetFile(titled), "Subject") == name);
    if (Accepts([&] { HCabinetLogic::UploadNewVersion(titled, "", "", &upload); }))
        FUZZ_CHECK(Stored(HCabinetLogic::GetFile(titled), "FileName") == name);
}

void CheckStoredFilePaths(const char* name, CabinetFuzzSystem& system)
{
    HStringArray parts;
    AppendStoredFileParts(parts, name, kStoredID, 0);
    HBasicString<> path;
    if (MakeFilePathFromParts(path, parts))
        FUZZ_CHECK(IsInsideFileArea(path.GetText()));
    HCabinetLogic::AddFileFromStoredFile("", "", "", 0, "", name, kStoredID, 0, "taken.txt", NewFolder());

    HBasicString<> text;
    system.admin = true;
    if (Accepts([&] { return HCabinetLogic::GetTextContent(name, kStoredID, "read.txt", 6, text); }))
        FUZZ_CHECK(std::strcmp(text.GetText(), kOutsideText) != 0);
    system.admin = false;
    NamedUpload plain("plain.txt");
    const uint32_t fileID = HCabinetLogic::AddFileFromUpload("", "", "", 0, "", &plain, NewFolder());
    text = "";
    Accepts([&] { HCabinetLogic::GetTextContent("Cabinet", fileID, name, 5, text); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterBTreeApplicationClasses(), RegisterCabinetClasses(),
                                    GetCabinetHooks().getMimeType = PlainTextType, GetFileArea(), true);
    (void)registered;
    FuzzInput input(data, size);
    const std::string name = input.TakePart();

    MemoryStore cabinet;
    MemoryStore main;
    FUZZ_CHECK(cabinet.Create("", 3, nullptr));
    FUZZ_CHECK(main.Create("", 3, nullptr));
    CabinetFuzzSystem system(cabinet, main);
    auto* users = dynamic_cast<HContainerList*>(main.CreateObject("List"));
    static_cast<HTarget*>(main.GetRoot())->SetObject("SystemUsers", users);
    auto* user = dynamic_cast<HTarget*>(main.CreateObject("Object"));
    users->AddTail(user);
    user->SetProperty("Name", "Owner");
    system.user = user;

    // The operations that make the checks' own folders and files must not
    // fail: an exception out of here is a fault the fuzzer reports.
    CheckFolderNames(name.c_str());
    CheckFileNames(name.c_str());
    CheckStoredFilePaths(name.c_str(), system);
    return 0;
}
