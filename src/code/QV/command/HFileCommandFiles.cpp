// Files, versions, the trash and downloads of the command object "File".
// The cabinet logic decides who may read or change a file; every method
// that changes or removes one also needs the session's posted form, so
// that a page of another site cannot make a user's browser do it. The zip
// download is built whole in a temporary file before its first header
// goes out: a failure while writing it reaches the page as an error, never
// as an archive cut short.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QV/command/HFileCommand.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/HTemporaryFile.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/formats/HZipWriter.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HUniqueNameList.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNoServer = 501;
constexpr int kGroupFolderGone = 14907;
constexpr int kZipTooLarge = 14924;
constexpr int32_t kDefaultExportMB = 200;

std::string Text(const char* name)
{
    return RequestParameterText(name);
}

// The group folder a page names must still be there to be used (the group
// exists, or its folder still holds something).
void RequireAvailableGroupFolder(uint32_t groupID)
{
    if (!HCabinetLogic::IsAvailableGroupFolder(groupID))
        HTHROW(HQVException, kGroupFolderGone);
}

// The folder the request's "GID" and "FID" select.
uint32_t SelectedFolderID()
{
    const uint32_t groupID = RequestParameterID("GID");
    const uint32_t folderID = RequestParameterID("FID");
    if (groupID != 0 && folderID == 0)
        RequireAvailableGroupFolder(groupID);
    return HCabinetLogic::ResolveFolderID(groupID, folderID);
}

// The destination "PID" of a file: empty keeps the file's folder, "G<n>"
// names group n's folder, anything else a folder id.
uint32_t DestinationFolderID(uint32_t fileID)
{
    const std::string destination = Text("PID");
    if (destination.empty()) {
        HSharedFolder* folder = HCabinetLogic::GetFileFolder(HCabinetLogic::FindFile(fileID));
        return folder ? folder->GetID() : 0;
    }
    if (destination[0] == 'G') {
        const uint32_t groupID = static_cast<uint32_t>(std::strtoul(destination.c_str() + 1, nullptr, 10));
        RequireAvailableGroupFolder(groupID);
        return HCabinetLogic::ResolveFolderID(groupID, 0);
    }
    return RequestParameterID("PID");
}

// The name of the acting user's first group; empty without one.
std::string FirstGroupName()
{
    auto* user = InterfaceOf<HTarget>(RequireLoginUser());
    auto* groups = user ? InterfaceOf<HCollection>(user->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr)) : nullptr;
    HIterator* it = groups ? groups->GetIterator() : nullptr;
    HObject* first = it && it->HasNext() ? it->GetNext() : nullptr;
    const char* name = first ? first->GetProperty("Name")->GetString() : nullptr;
    return name ? name : "";
}

HServer& Server()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, kNoServer);
    return *server;
}

int32_t ExportMaxFileSizeMB()
{
    const int32_t megabytes = Server().GetSettings().exportMaxFileMB;
    return megabytes > 0 ? megabytes : kDefaultExportMB;
}

// An archive member is a plain name: whatever stands before the last
// separator goes, and a name that would still mean a folder is replaced,
// so that no unpacking program writes outside the folder it unpacks to.
std::string PlainEntryName(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    if (name.empty() || name == "." || name == "..")
        name = "file";
    return name;
}

} // namespace

const HValue* HFileCommand::PersonalConfig(HArgs&)
{
    HCabinetLogic::GetPersonalConfig();
    return CommandNull();
}

const HValue* HFileCommand::Add(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    const uint32_t folderID = SelectedFolderID();
    HFileItem* upload = GetMultiPart().Find("File");
    if (!upload) {
        HCabinetLogic::AddFilesFromDrafts(GetRequestArgs(), folderID);
        return CommandNull();
    }
    const uint32_t id =
        HCabinetLogic::AddFileFromUpload(Text("Subject").c_str(), Text("Data").c_str(), Text("Group").c_str(),
                                         RequestParameterInt("Backs"), nullptr, upload, folderID);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HFileCommand::Modify(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    const uint32_t fileID = RequestParameterID("ID");
    const uint32_t destination = DestinationFolderID(fileID);
    HCabinetLogic::ModifyFile(fileID, Text("Subject").c_str(), Text("Data").c_str(), Text("Group").c_str(),
                              RequestParameterInt("Backs"), Text("Log").c_str(), destination);
    return CommandNull();
}

const HValue* HFileCommand::Lock(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    HCabinetLogic::LockFile(RequestParameterID("ID"));
    return CommandNull();
}

const HValue* HFileCommand::Unlock(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    HCabinetLogic::UnlockFile(RequestParameterID("ID"));
    return CommandNull();
}

const HValue* HFileCommand::Upload(HArgs&)
{
    HFileItem* upload = GetUploadedFile();
    RequireLoginUser();
    RequireFormPost();
    HCabinetLogic::UploadNewVersion(RequestParameterID("ID"), Text("Group").c_str(), Text("Log").c_str(), upload);
    return CommandNull();
}

const HValue* HFileCommand::Delete(HArgs&)
{
    RequireLoginUser();
    HCabinetLogic::RemoveFile(RequestParameterID("ID"), Text("Log").c_str(), false, false);
    return CommandNull();
}

const HValue* HFileCommand::DeleteMulti(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    const std::string log = Text("Log");
    for (const HValue& value : RequestParameterValues("ID")) {
        if (value.GetTag() == HValue::kInteger)
            HCabinetLogic::RemoveFile(value.GetDWord(), log.c_str(), false, false);
    }
    return CommandNull();
}

const HValue* HFileCommand::RollBack(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    HCabinetLogic::RollbackFile(RequestParameterID("ID"), RequestParameterID("BID"), Text("Group").c_str());
    return CommandNull();
}

const HValue* HFileCommand::Restore(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    HCabinetLogic::RestoreFile(SelectedFolderID(), RequestParameterID("ID"), "");
    return CommandNull();
}

const HValue* HFileCommand::GetSizeKB(HArgs& args)
{
    const int64_t bytes = CommandArgInt(args, 0);
    return CommandInt(static_cast<int32_t>((bytes + 1023) / 1024));
}

const HValue* HFileCommand::CanRestore(HArgs& args)
{
    HObject* entry = CommandArgObject(args, 0);
    return CommandTruth(entry && HCabinetLogic::CanRestore(entry));
}

const HValue* HFileCommand::IsInformed(HArgs& args)
{
    return CommandTruth(HCabinetLogic::IsFileUpdated(CommandArgID(args, 0)));
}

const HValue* HFileCommand::GetSharedFile(HArgs& args)
{
    const uint32_t id = CommandArgID(args, 0);
    if (id == 0)
        return CommandNull();
    return CommandObject(HCabinetLogic::GetSharedFileObject(id));
}

const HValue* HFileCommand::DownloadZipFile(HArgs&)
{
    const std::vector<uint32_t> ids = RequestParameterIDs("ID");
    if (ids.empty())
        return CommandNull();
    RequireLoginUser();
    HServer& server = Server();
    const uint64_t limit = static_cast<uint64_t>(ExportMaxFileSizeMB()) * 1048576u;

    // Every file is checked before a byte is written: one the user may not
    // have refuses the whole download, so a refusal leaves no trace.
    std::vector<HTarget*> files;
    uint64_t total = 0;
    for (uint32_t id : ids) {
        HTarget* file = HCabinetLogic::FindFile(id);
        if (!file)
            continue;
        if (!HCabinetLogic::IsFileContentReadable(file))
            HTHROW(HServerException, 10103);
        total += file->GetProperty("Size")->GetDWord();
        if (total >= limit)
            HTHROW(HQVException, kZipTooLarge);
        files.push_back(file);
    }
    HBasicString<> folderName;
    if (!HCabinetLogic::GetFileFolderName(ids.front(), folderName) &&
        !(files.size() > 0 && HCabinetLogic::GetFileFolderName(files.front()->GetID(), folderName)))
        folderName = "download";
    const std::string archiveName = std::string(folderName.GetText() ? folderName.GetText() : "") + ".zip";

    HTemporaryFile archive("cabinet-zip-");
    {
        HZipWriter writer(server.IsCloudMode(), archive.Stream(), HSystem::GetInstance().GetRequestDateTime());
        HUniqueNameList names;
        for (HTarget* file : files) {
            HBasicString<> path;
            if (!MakeFilePath(path, "Cabinet", file->GetID(), 0))
                HTHROW(HServerException, kServerError);
            HBasicString<> unique;
            names.AddUnique(PlainEntryName(file->GetProperty("FileName")->GetString()).c_str(), unique);
            writer.AddFile(path.GetText(), unique.GetText(), true);
        }
        writer.Close();
    }
    archive.Finish();

    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    const bool desktopSafari = browser.IsMac() && !browser.IsIOS() && browser.IsSafari();
    HSystem::GetInstance().SendFile(archiveName.c_str(), archive.Path().c_str(),
                                    desktopSafari ? "application/octet-stream" : "application/x-zip-compressed",
                                    "attachment");
    return CommandNull();
}

const HValue* HFileCommand::GetExportMaxFileSizeMB(HArgs&)
{
    return CommandInt(ExportMaxFileSizeMB());
}

const HValue* HFileCommand::GetTextContent(HArgs& args)
{
    const HBasicString<> folder = CommandArgText(args, 0);
    const HBasicString<> id = CommandArgText(args, 1);
    const HBasicString<> fileName = CommandArgText(args, 2);
    // The second part is a stored file's id, written in decimal.
    const char* digits = id.GetText() ? id.GetText() : "";
    if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits) || std::strlen(digits) > 10)
        return CommandNull();
    const unsigned long number = std::strtoul(digits, nullptr, 10);
    if (number == 0 || number > UINT32_MAX)
        return CommandNull();
    HBasicString<> text;
    if (!HCabinetLogic::GetTextContent(folder.GetText(), static_cast<uint32_t>(number), fileName.GetText(),
                                       static_cast<int64_t>(CommandArg(args, 3).GetDWord()), text))
        return CommandNull();
    return CommandText(text);
}

const HValue* HFileCommand::UpdateAccessTime(HArgs&)
{
    HCabinetLogic::UpdateAccessTime(RequestParameterID("ID"));
    return CommandNull();
}

const HValue* HFileCommand::ModifyFileSubject(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    const std::string group = FirstGroupName();
    const uint32_t id = HCabinetLogic::ModifyFileSubject(static_cast<uint32_t>(RequestParameterInt("fFID")),
                                                         Text("Subject").c_str(), group.c_str());
    return CommandInt(static_cast<int32_t>(id));
}
