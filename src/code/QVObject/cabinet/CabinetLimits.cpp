// The cabinet's two size limits (see HCabinetLogic.h): "StandardFileLimit"
// for shared folders and "AttachedFileLimit" for hidden folders and the
// drafts of other applications, in KiB, never the attachment limit above a
// set standard one. Sizes are 64-bit, so a file past 2 GiB is compared as it
// is, never wrapped.
#include <cctype>
#include <string>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kBadLimit = 10201;
constexpr int kOverSharedLimit = 14905;
constexpr int kOverHiddenLimit = 14906;
constexpr int32_t kMaxLimitKiB = 2048000;
constexpr int64_t kBytesPerKiB = 1024;

HTarget* LimitSettings()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    if (!config)
        HTHROW(HServerException, 501);
    return InterfaceOf<HTarget>(GetChildObject(config, "Cabinet", IFACE_TARGET, HTarget::kClassName));
}

// Read without making the settings object: a read or a refused change then
// leaves the system store alone.
int32_t StoredLimit(const char* name)
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* settings = config ? config->GetObject("Cabinet") : nullptr;
    return settings ? settings->GetProperty(name)->GetInt() : 0;
}

// The parameter as a whole number of KiB from 0 to the maximum; 10201 for a
// missing value, one that is no decimal integer, or one out of range.
int32_t RequestedLimit(const HProperties& parameters, const char* name)
{
    const HProperty* parameter = parameters.Find(name);
    const char* text = parameter ? parameter->GetValue().GetString() : nullptr;
    const std::string digits = text ? text : "";
    if (digits.empty() || digits.size() > 9)
        HTHROW(HServerException, kBadLimit);
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            HTHROW(HServerException, kBadLimit);
    }
    const int32_t value = std::stoi(digits);
    if (value > kMaxLimitKiB)
        HTHROW(HServerException, kBadLimit);
    return value;
}

// Changing a limit is a system setting: the administrator, by form post.
void RequireLimitAdministrator()
{
    RequireAdministratorID();
    RequireFormPost();
}

// The requested limit of that name beside the stored other one: whenever a
// standard limit is set, the attachment limit lies between 1 and it.
void StoreLimit(const HProperties& parameters, const char* name)
{
    RequireLimitAdministrator();
    const bool isStandard = std::string(name) == "StandardFileLimit";
    const int32_t requested = RequestedLimit(parameters, name);
    const int32_t standard = isStandard ? requested : StoredLimit("StandardFileLimit");
    const int32_t attached = isStandard ? StoredLimit("AttachedFileLimit") : requested;
    if (standard > 0 && (attached < 1 || attached > standard))
        HTHROW(HServerException, kBadLimit);
    LimitSettings()->SetProperty(name, requested);
}

}  // namespace

int64_t HCabinetLogic::GetFileSizeLimit(bool attachments)
{
    const int32_t kib = StoredLimit(attachments ? "AttachedFileLimit" : "StandardFileLimit");
    return kib > 0 ? kib * kBytesPerKiB : 0;
}

int64_t HCabinetLogic::GetFolderFileSizeLimit(uint32_t folderID)
{
    return GetFileSizeLimit(IsHiddenFolder(GetFolder(folderID)));
}

void HCabinetLogic::CheckFolderSizeLimit(HSharedFolder* folder, int64_t size)
{
    const bool hidden = IsHiddenFolder(folder);
    const int64_t limit = GetFileSizeLimit(hidden);
    if (limit < 1 || limit >= size)
        return;
    HTHROW(HQVException, hidden ? kOverHiddenLimit : kOverSharedLimit);
}

void HCabinetLogic::SetFileLimit(const HProperties& parameters)
{
    StoreLimit(parameters, "StandardFileLimit");
}

void HCabinetLogic::SetAttachFileLimit(const HProperties& parameters)
{
    StoreLimit(parameters, "AttachedFileLimit");
}

bool HCabinetLogic::IsDraftFileOverLimit(const std::vector<uint32_t>& draftIDs, int64_t limit)
{
    const uint32_t userID = RequireLoginUserID();
    if (limit <= 0)
        return false;
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* drafts = personal ? personal->GetObject("Draft") : nullptr;
    HObject* files = drafts ? drafts->GetObject("Files") : nullptr;
    for (uint32_t draftID : draftIDs) {
        GetItemByID(files, draftID, 0);
        HStringArray parts;
        AppendStoredFileParts(parts, "Personal", userID, draftID);
        if (GetFileSizeByParts(parts) > limit)
            return true;
    }
    return false;
}
