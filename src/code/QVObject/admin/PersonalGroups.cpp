// The signed-in user's personal groups and the parts of his own user entry
// he may edit (see PersonalLogic.h). Everything hangs below the login user
// object: "MyGroups", the list settings "Config", the first group "Group".
// Members are linked both ways (a group's "Users" and each user's
// "UserGroups"), so that removing either side unlinks the other.
#include <string>

#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/MailAccountSettings.h"
#include "QVObject/common/UserTopGroup.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kCannotMake = 502;
constexpr int kNotKana = 14003;
constexpr int kBadAddress = 14005;
constexpr int kThumbnailsStay = 3;
constexpr int32_t kDefaultSubjectCols = 30;
constexpr const char* kMyGroupClass = "MyGroup";
constexpr const char* kPortraitFolder = "User";

int32_t RequestTime() { return GetGeneralSystem()->GetRequestTime(); }

HTarget* LoginUser()
{
    auto* user = InterfaceOf<HTarget>(RequireLoginUser());
    if (!user)
        HTHROW(HServerException, kNotFound);
    return user;
}

HObject* MyGroups(HObject* user)
{
    return GetChildObject(user, "MyGroups", IFACE_COLLECTION, HContainerList::kClassName);
}

// Adds each listed member of the system collection that exists and is a
// stored object to the group's relation; both sides' relations are made
// sure of first.
void SetGroupMembers(HObject* group, const std::vector<uint32_t>& ids, const char* collection,
                     const char* relation, const char* memberRelation)
{
    if (ids.empty())
        return;
    auto* members =
        InterfaceOf<HCollection>(GetRelationObject(group, relation, RELATION_MUTUAL_LIST, memberRelation,
                                                   HRelationList::kClassName));
    auto* all = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(collection));
    for (uint32_t id : ids) {
        HObject* member = all ? all->GetByID(id) : nullptr;
        if (!member || !InterfaceOf<HTarget>(member) || members->ContainsID(id))
            continue;
        GetRelationObject(member, memberRelation, RELATION_MUTUAL_LIST, relation, HRelationList::kClassName);
        if (!members->Add(member))
            HTHROW(HServerException, kCannotMake);
    }
}

void SetGroupValues(HObject* group, const char* name, const std::vector<uint32_t>& userIDs,
                    const std::vector<uint32_t>& facilityIDs)
{
    group->SetProperty("Name", name ? name : "");
    CheckUTF8Input(name ? name : "");
    group->SetProperty("Version", HValue().SetTimeStamp(RequestTime()));
    HPersonalLogic::SetGroupUsers(group, userIDs);
    HPersonalLogic::SetGroupFacilities(group, facilityIDs);
}

void RemoveThumbnails(const std::string& name)
{
    auto* remove = GetPersonalHooks().removeThumbnails;
    if (!remove || !remove(name.c_str()))
        HTHROW(HToolsException, kThumbnailsStay);
}

// Checks the upload as a portrait, then records and queues it.
void SetPortrait(HTarget* user, HUploadedFile* upload)
{
    user->SetProperty("ImageFile", upload->GetFileName());
    user->SetProperty("ImageFileVersion", HValue().SetTimeStamp(RequestTime()));
    if (!HPersonalLogic::SaveUploadAsStoredFile(GetGeneralSystem()->GetFileActions(), upload, kPortraitFolder,
                                                user->GetID(), 0))
        HTHROW(HServerException, kServerError);
}

void DropPortrait(HTarget* user)
{
    user->RemoveProperty("ImageFile");
    user->RemoveProperty("ImageFileVersion");
    HBasicString<> path;
    if (MakeFilePath(path, kPortraitFolder, user->GetID(), 0))
        GetGeneralSystem()->GetFileActions().QueueFileRemove(path.GetText());
}

} // namespace

namespace HPersonalLogic {

uint32_t AddGroup(const char* name, const std::vector<uint32_t>& userIDs, const std::vector<uint32_t>& facilityIDs,
                  bool makeFirst)
{
    HTarget* user = LoginUser();
    RequireFormPost();
    HObject* listObject = MyGroups(user);
    HPersist* group = CreateObjectByClassName(kMyGroupClass, listObject);
    if (!InterfaceOf<HCollection>(listObject)->AddTail(group))
        HTHROW(HServerException, kCannotMake);
    SetGroupValues(group, name, userIDs, facilityIDs);
    if (makeFirst)
        SetUserTopGroupRelation(user, group->GetID());
    return group->GetID();
}

int ModifyGroup(uint32_t groupID, const char* name, const std::vector<uint32_t>& userIDs,
                const std::vector<uint32_t>& facilityIDs, bool makeFirst)
{
    HTarget* user = LoginUser();
    RequireFormPost();
    auto* group = InterfaceOf<HTarget>(GetItemByID(MyGroups(user), groupID, IFACE_TARGET));
    for (const char* relation : {"Users", "Facilities"}) {
        if (auto* members = InterfaceOf<HCollection>(group->GetRelation(relation)))
            members->RemoveAll();
    }
    SetGroupValues(group, name, userIDs, facilityIDs);
    if (makeFirst)
        SetUserTopGroupRelation(user, groupID);
    return 1;
}

int DeleteGroup(uint32_t groupID)
{
    HTarget* user = LoginUser();
    RequireFormPost();
    return InterfaceOf<HCollection>(MyGroups(user))->RemoveByID(groupID);
}

int ModifyUserGroup(uint32_t groupID)
{
    HTarget* user = LoginUser();
    RequireFormPost();
    SetUserTopGroupRelation(user, groupID);
    return 1;
}

void SetGroupUsers(HObject* group, const std::vector<uint32_t>& userIDs)
{
    SetGroupMembers(group, userIDs, "Users", "Users", "UserGroups");
}

void SetGroupFacilities(HObject* group, const std::vector<uint32_t>& facilityIDs)
{
    SetGroupMembers(group, facilityIDs, "Facilities", "Facilities", "FacilityGroups");
}

int ModifyUser(const char* yomi, const char* mail, const char* url, const char* tel, uint32_t firstGroupID,
               HUploadedFile* imageUpload, bool deleteImage)
{
    HTarget* user = LoginUser();
    RequireFormPost();
    if (!IsKanaText(yomi ? yomi : "", -1))
        HTHROW(HQVException, kNotKana);
    if (!IsAllowedLinkURL(url ? url : "", false))
        HTHROW(HQVException, kBadAddress);
    if (imageUpload) {
        CheckImageFileName(imageUpload->GetFileName());
        CheckImageFileContent(*imageUpload);
    }
    user->SetProperty("Yomi", yomi ? yomi : "");
    if (CanModifyMailAccount()) {
        user->SetProperty("Mail", mail ? mail : "");
        GetChildObject(user, "MailAccount", IFACE_TARGET, HTarget::kClassName)
            ->SetProperty("Version", HValue().SetTimeStamp(RequestTime()));
    }
    HBasicString<> address(url ? url : "");
    address.Trim();
    user->SetProperty("URL", address);
    user->SetProperty("Tel", tel ? tel : "");
    if (imageUpload || deleteImage) {
        if (imageUpload)
            SetPortrait(user, imageUpload);
        else
            DropPortrait(user);
        RemoveThumbnails(std::string(kPortraitFolder) + "/" + std::to_string(user->GetID()));
    }
    SetUserTopGroupRelation(user, firstGroupID);
    SetModifierInfo(user, nullptr);
    return 1;
}

HTarget* GetUserConfig()
{
    return InterfaceOf<HTarget>(GetChildObject(LoginUser(), "Config", IFACE_TARGET, HTarget::kClassName));
}

HValue GetUserConfigValue(const char* name)
{
    HValue value = *GetUserConfig()->GetProperty(name ? name : "");
    if (!value.IsEmpty())
        return value;
    if (name && std::string_view(name) == "SubjectCols")
        return HValue().SetInt(kDefaultSubjectCols);
    HTHROW(HServerException, kServerError);
}

void HalveListColumnSettings()
{
    HTarget* config = GetUserConfig();
    for (const char* name : {"SubjectCols", "AbstractCols", "SenderCols"}) {
        const int32_t columns = config->GetProperty(name)->GetInt();
        if (columns > 0)
            config->SetProperty(name, HValue().SetInt((columns / 2 + 4) / 5 * 5));
    }
}

} // namespace HPersonalLogic
