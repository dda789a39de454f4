// Design and icon of a database (see DBDesignEdits.h).
#include "QVObject/db/catalogue/DBDesignEdits.h"

#include <string>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"

namespace {

constexpr int kBadColor = 10201;
constexpr int kNotAnImage = 14002;
constexpr int kNotQueued = 502;
constexpr int kThumbnailsStay = 3;

// Both the file name and the content must pass: a file with an image's name is still refused when
// its first 16 bytes match no known image type.
void CheckImageUpload(HUploadedFile* upload)
{
    CheckUploadImageFileName(upload->GetFileName());
    if (GetImageType(upload->ReadFirstBytes(16)) == HImageType::kNone)
        HTHROW(HQVException, kNotAnImage);
}

// The file is named after the property, not after the uploaded file, whose own name is kept only
// as a property value. A new image therefore takes the path of the one before.
std::string DesignFilePath(uint32_t did, const char* name)
{
    HBasicString<> folder;
    return std::string(GetDatabaseRecordFilesPath(folder, did)) + "/" + name;
}

void QueueSave(HUploadedFile* upload, uint32_t did, const char* name)
{
    // The save is handed to the file actions, and a refusal to queue it becomes an exception, so
    // the caller never goes on as if the image had been taken.
    if (!GetGeneralSystem()->GetFileActions().QueueUploadSave(upload, DesignFilePath(did, name).c_str()))
        HTHROW(HServerException, kNotQueued);
}

void QueueRemove(uint32_t did, const char* name)
{
    GetGeneralSystem()->GetFileActions().QueueFileRemove(DesignFilePath(did, name).c_str());
}

HValue RequestStamp()
{
    // The request's time is the same throughout one request, so the stamps set on two objects
    // agree.
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

// The integer argument when it lies within the range, else the fallback.
void SetRanged(HObject* design, const HProperties& parameters, const char* name, int32_t low, int32_t high,
               int32_t fallback)
{
    const int32_t value = static_cast<int32_t>(ArgumentValue(parameters, name).GetInt());
    // A value out of range is replaced, not refused: 7 for "BackGroundPosition", which allows 1 to
    // 4, is stored as 1.
    design->SetProperty(name, HValue().SetInt(value >= low && value <= high ? value : fallback));
}

} // namespace

void SetDesign(uint32_t did, const HProperties& parameters, HUploadedFile* backgroundImage)
{
    // The right, the image and the colour are all checked before the design object is fetched or
    // changed, so input refused by these checks alters no setting.
    RequireDesignRight(did);
    if (backgroundImage)
        CheckImageUpload(backgroundImage);
    const HValue& colorValue = ArgumentValue(parameters, "BackGroundColor");
    const char* color = colorValue.GetText();
    const bool hasColor = color && *color;
    if (hasColor && !IsValidColor(color))
        HTHROW(HServerException, kBadColor);

    HObject* inner = GetDatabaseInner(did, 0);
    HObject* design = GetChildObject(inner, "Design", IFACE_TARGET, "Object");
    design->SetProperty("DesignType", ArgumentValue(parameters, "DesignType"));
    const HValue& pattern = ArgumentValue(parameters, "PatternType");
    // Unlike the ranged settings below, a missing pattern or one outside 0 to 4 leaves the stored
    // pattern as it was.
    if (!pattern.IsEmpty() && pattern.GetInt() >= 0 && pattern.GetInt() <= 4)
        design->SetProperty("PatternType", HValue().SetInt(static_cast<int32_t>(pattern.GetInt())));
    // A new image wins over "BGDelete". With neither, the stored image and its version stay.
    if (backgroundImage) {
        design->SetProperty("BackGroundImage", backgroundImage->GetFileName());
        design->SetProperty("BackGroundImageVersion", RequestStamp());
        QueueSave(backgroundImage, did, "BackGroundImage");
    } else if (ArgumentValue(parameters, "BGDelete").GetInt() != 0) {
        design->RemoveProperty("BackGroundImage");
        design->RemoveProperty("BackGroundImageVersion");
        QueueRemove(did, "BackGroundImage");
    }
    SetRanged(design, parameters, "BackGroundPosition", 1, 4, 1);
    // Only 1 is taken as it is; everything else is stored as 2.
    design->SetProperty("BackGroundRepeat",
                        HValue().SetInt(ArgumentValue(parameters, "BackGroundRepeat").GetInt() == 1 ? 1 : 2));
    // The form sends the colour without the "#", which is added here: "ffcc00" is stored as
    // "#ffcc00". No colour removes the stored one.
    if (hasColor)
        design->SetProperty("BackGroundColor", (std::string("#") + color).c_str());
    else
        design->RemoveProperty("BackGroundColor");
    SetRanged(design, parameters, "BorderType", 1, 2, 1);
    SetRanged(design, parameters, "BorderStrength", 1, 2, 1);
    TouchMTime(inner);
}

void SetDatabaseIcon(uint32_t did, const HValue& iconType, const HValue& iconOption, HUploadedFile* icon,
                     bool deleteIcon)
{
    RequireDesignRight(did);
    if (icon)
        CheckImageUpload(icon);
    HDBDatabase* database = GetDatabase(did);
    HObject* inner = GetDatabaseInner(did, 0);
    // The icon settings are held twice, on the catalogue entry and on the inner object. Each
    // change in this method goes to both, and a new setting must do so too or the two drift apart.
    for (HObject* holder : {static_cast<HObject*>(database), inner}) {
        holder->SetProperty("IconType", iconType);
        holder->SetProperty("IconOption", iconOption);
    }
    if (icon) {
        for (HObject* holder : {static_cast<HObject*>(database), inner}) {
            holder->SetProperty("IconFile", icon->GetFileName());
            holder->SetProperty("IconFileVersion", RequestStamp());
        }
        QueueSave(icon, did, "IconFile");
    } else if (deleteIcon) {
        for (HObject* holder : {static_cast<HObject*>(database), inner}) {
            holder->RemoveProperty("IconFile");
            holder->RemoveProperty("IconFileVersion");
        }
        QueueRemove(did, "IconFile");
    } else {
        // The icon file stays the same here, so its thumbnails still fit and are not removed.
        return;
    }
    // Every database has its own thumbnail folder; for id 12 it is "DB/IconFile/12". It is cleared
    // after a new icon and after a deletion, as the old thumbnails would show the former image.
    const std::string thumbnails = "DB/IconFile/" + std::to_string(did);
    auto* remove = GetDBShellHooks().removeThumbnails;
    // Without the hook this step is skipped; a hook that answers false ends the call with an
    // exception.
    if (remove && !remove(thumbnails.c_str()))
        HTHROW(HToolsException, kThumbnailsStay);
}
