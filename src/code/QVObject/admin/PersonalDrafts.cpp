// Draft files and the request's drafts of the signed-in user (see
// PersonalLogic.h). A draft file's bytes lie at "Personal"/user id/slot id
// and are written by the queued file actions once the stores committed, so
// a request that fails leaves the old bytes where they were.
#include "QVObject/admin/PersonalLogic.h"

#include <filesystem>
#include <system_error>

#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailSizes.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNoAccess = 10103;
constexpr const char* kDraftFolder = "Personal";

int32_t RequestTime() { return GetGeneralSystem()->GetRequestTime(); }

// In bytes; 0 for none.
int64_t DraftSizeLimit(const char* application)
{
    if (application && StrICmp(application, "Mail") == 0) {
        int64_t sendLimitKB = 0;
        GetMailSizeLimits(&sendLimitKB, nullptr);
        return sendLimitKB * 1024;
    }
    return HCabinetLogic::GetFileSizeLimit(true);
}

HVector* RequestDraftVector(const char* name)
{
    HObject* draft = GetGeneralSystem()->GetDraftObject(false);
    if (!draft)
        HTHROW(HServerException, kServerError);
    return InterfaceOf<HVector>(GetChildObject(draft, name, IFACE_VECTOR, HValues::kClassName));
}

void SetExifOrientation(HObject* slot, int orientation)
{
    if (orientation >= 1 && orientation <= 8)
        slot->SetProperty("ExifOrientation", HValue().SetInt(orientation));
    else
        slot->RemoveProperty("ExifOrientation");
}

} // namespace

namespace HPersonalLogic {

bool SaveUploadAsStoredFile(HFileActions& actions, HUploadedFile* upload, const char* directory, uint32_t id1,
                            uint32_t id2)
{
    HBasicString<> path;
    if (!directory || !upload || !MakeFilePath(path, directory, id1, id2))
        return false;
    return actions.QueueUploadSave(upload, path.GetText());
}

uint32_t AddDraftFileFromUpload(HUploadedFile& upload, bool skipSizeCheck, const char* application, uint32_t userID)
{
    const uint32_t actor = RequireLoginUserID();
    if (userID != 0 && userID != actor)
        HTHROW(HServerException, kNoAccess);
    if (!skipSizeCheck) {
        const int64_t limit = DraftSizeLimit(application);
        if (limit > 0 && limit < upload.GetSize())
            return 0;
    }
    HObject* slot = GetDraftFileSlot();
    slot->SetProperty("FileName", HValue().SetString(upload.GetFileName()));
    slot->SetProperty("Size", HValue().SetInt(upload.GetSize()));
    slot->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    const char* temporary = upload.GetTemporaryPath();
    slot->SetProperty("ExifOrientation", HValue().SetInt(GetJpegExifOrientation(temporary ? temporary : "")));
    if (!SaveUploadAsStoredFile(GetGeneralSystem()->GetFileActions(), &upload, kDraftFolder, actor, slot->GetID()))
        HTHROW(HServerException, kServerError);
    return slot->GetID();
}

uint32_t AddDraftFileFromStoredFile(const char* fileName, const char* directory, uint32_t id1, uint32_t id2)
{
    const uint32_t actor = RequireLoginUserID();
    auto* mayRead = GetPersonalHooks().mayReadStoredFile;
    if (!directory || !mayRead || !mayRead(directory, id1, id2))
        HTHROW(HServerException, kNoAccess);
    HObject* slot = GetDraftFileSlot();
    slot->SetProperty("FileName", HValue().SetString(fileName ? fileName : ""));
    slot->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    const int64_t size = GetStoredFileSize(directory, id1, id2);
    slot->SetProperty("Size", HValue().SetReal(static_cast<double>(size)));
    SetExifOrientation(slot, GetFileExifOrientation(directory, id1, id2));
    if (!CopyAttachedFile(GetGeneralSystem()->GetFileActions(), directory, id1, id2, kDraftFolder, actor,
                          slot->GetID(), false))
        HTHROW(HServerException, kServerError);
    return slot->GetID();
}

uint32_t AddDraftFileFromRecordFile(const char* fileName, uint32_t databaseID, uint32_t recordNumber,
                                    uint32_t fieldID, uint32_t fileID)
{
    const uint32_t actor = RequireLoginUserID();
    auto* readable = GetPersonalHooks().readableRecordFile;
    HBasicString<> source;
    if (!readable || !readable(databaseID, recordNumber, fieldID, fileID, source) || source.IsEmpty())
        HTHROW(HServerException, kNoAccess);
    HObject* slot = GetDraftFileSlot();
    slot->SetProperty("FileName", HValue().SetString(fileName ? fileName : ""));
    slot->SetProperty("TimeStamp", HValue().SetTimeStamp(RequestTime()));
    HBasicString<> target;
    if (!MakeFilePath(target, kDraftFolder, actor, slot->GetID()))
        HTHROW(HServerException, kServerError);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    std::error_code error;
    if (std::filesystem::exists(source.GetText(), error)) {
        const bool regular = std::filesystem::is_regular_file(source.GetText(), error);
        const auto size = regular ? std::filesystem::file_size(source.GetText(), error) : 0;
        slot->SetProperty("Size", HValue().SetReal(regular && !error ? static_cast<double>(size) : -1.0));
        SetExifOrientation(slot, GetJpegExifOrientation(source.GetText()));
        if (!actions.QueueFileCopy(source.GetText(), target.GetText()))
            HTHROW(HServerException, kServerError);
    } else {
        slot->SetProperty("Size", HValue().SetReal(-1.0));
        slot->RemoveProperty("ExifOrientation");
        if (std::filesystem::exists(target.GetText(), error))
            actions.QueueFileRemove(target.GetText());
    }
    return slot->GetID();
}

HVector* GetIDDraft() { return RequestDraftVector("IDs"); }

int32_t SetIDDraft(const std::vector<uint32_t>& ids)
{
    RequireLoginUser();
    HVector* draft = GetIDDraft();
    draft->RemoveAll();
    for (uint32_t id : ids)
        draft->Add(HValue().SetInt(static_cast<int32_t>(id)));
    return static_cast<int32_t>(ids.size());
}

HVector* GetCSVDraft() { return RequestDraftVector("CSVItems"); }

void SetCSVItem(const std::vector<std::string>& texts)
{
    RequireLoginUser();
    HVector* items = GetCSVDraft();
    items->RemoveAll();
    for (const std::string& text : texts) {
        HValue value;
        // Digits beyond 32 bits stay text rather than wrap into another number.
        if (IsDigits(text.c_str()) && text.size() <= 10 && std::stoull(text) <= UINT32_MAX)
            value.SetInt(static_cast<int32_t>(std::stoul(text)));
        else
            value.SetString(text.c_str(), static_cast<int>(text.size()));
        items->Add(value);
    }
}

} // namespace HPersonalLogic
