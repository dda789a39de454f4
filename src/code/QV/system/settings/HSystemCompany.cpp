// The company, support and customization settings of the administration
// pages (see HSystemLogic.h). Uploaded files are only queued: they reach the
// file folder after the stores have committed, at a path made of the
// owner's id, never of a name from the request.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/RandomToken.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr char kCompanyFolder[] = "Quaden";
constexpr int kNotMade = 502;
constexpr int kUnusableValue = 10201;
constexpr int kURLNotAllowed = 14005;
constexpr int kNotJavaScript = 14006;
constexpr int kThumbnailsKept = 3;

// The product object, made when missing: a new installation's main store
// has none until its company information is first saved.
HObject* Company()
{
    HSystem& system = HSystem::GetInstance();
    if (HObject* company = system.GetObject(kCompanyFolder))
        return company;
    if (!system.SetObject(kCompanyFolder, CreateObjectInStore("Object", "Quaden")))
        HTHROW(HServerException, kNotMade);
    return system.GetObject(kCompanyFolder);
}

time_t Now()
{
    return static_cast<time_t>(HSystem::GetInstance().GetRequestTime());
}

// The file of an object below the company folder, "Quaden/<id>".
HBasicString<> CompanyFilePath(HObject* owner)
{
    HBasicString<> path;
    if (!MakeFilePath(path, kCompanyFolder, owner->GetID(), 0))
        HTHROW(HServerException, kNotMade);
    return path;
}

void QueueUploadSave(HUploadedFile& upload, HObject* owner)
{
    if (!GetGeneralSystem()->GetFileActions().QueueUploadSave(&upload, CompanyFilePath(owner).GetText()))
        HTHROW(HServerException, kNotMade);
}

void RemoveThumbnails(HObject* owner)
{
    HBasicString<> name;
    name.Format("%s/%lu", kCompanyFolder, static_cast<unsigned long>(owner->GetID()));
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system || !system->RemoveThumbnail(name.GetText(), true))
        HTHROW(HToolsException, kThumbnailsKept);
}

HBasicString<> Text(const HProperties& values, const char* name)
{
    const char* text = ArgumentValue(values, name).GetString();
    return HBasicString<>(text ? text : "");
}

bool HasJavaScriptExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && StrICmp(dot + 1, "js") == 0;
}

} // namespace

int HSystemLogic::SetCompanyInformation(const HProperties& values, HUploadedFile* icon, bool deleteIcon)
{
    RequireAdministratorForm();
    HBasicString<> url = Text(values, "URL");
    if (!IsAllowedLinkURL(url.GetText(), false))
        HTHROW(HQVException, kURLNotAllowed);
    url.Trim();
    if (icon) {
        CheckImageFileName(icon->GetFileName());
        CheckImageFileContent(*icon);
    }
    HObject* company = Company();
    company->SetProperty("Name", ArgumentValue(values, "Name"));
    company->SetProperty("URL", HValue().SetString(url));
    company->SetProperty("Memo", ArgumentValue(values, "Memo"));
    SetCompanyIcon(company, icon, deleteIcon);
    return 1;
}

void HSystemLogic::SetCompanyIcon(HObject* company, HUploadedFile* icon, bool deleteIcon)
{
    RequireAdministratorForm();
    if (icon) {
        CheckImageFileName(icon->GetFileName());
        CheckImageFileContent(*icon);
        company->SetProperty("ImageFile", icon->GetFileName());
        company->SetProperty("ImageFileVersion", Now());
        QueueUploadSave(*icon, company);
        company->RemoveProperty("ImageURL");
    } else if (deleteIcon) {
        company->RemoveProperty("ImageFile");
        company->RemoveProperty("ImageFileVersion");
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kCompanyFolder, company->GetID(), 0);
    } else {
        return;
    }
    RemoveThumbnails(company);
}

HObject* HSystemLogic::GetSupportConfig()
{
    return GetConfigChild("Support");
}

int HSystemLogic::SetSupportInformation(const HProperties& values)
{
    RequireAdministratorForm();
    const HBasicString<> name = Text(values, "Name");
    CheckUTF8Input(name.GetText());
    HObject* support = GetSupportConfig();
    support->SetProperty("Name", name);
    support->SetProperty("Yomi", ArgumentValue(values, "Yomi"));
    HObject* hidden = GetChildObject(support, "Hidden", 0, "Object");
    for (const char* fact : {"ServerOS", "WebServer", "DocumentRoot", "Dir", "UserDir"})
        hidden->SetProperty(fact, ArgumentValue(values, fact));
    hidden->SetProperty("Version", ArgumentValue(values, "Ver"));
    return 1;
}

int HSystemLogic::SetSupportUsers(const uint32_t* ids, int32_t count)
{
    RequireAdministratorForm();
    auto* users = InterfaceOf<HVector>(GetChildObject(GetSupportConfig(), "UIDs", IFACE_VECTOR, "Items"));
    users->RemoveAll();
    for (int32_t i = 0; i < count; ++i)
        users->Add(HValue().SetInt(static_cast<int32_t>(ids[i])));
    return 1;
}

int HSystemLogic::SetCustomizeJS(HUploadedFile* upload, bool deleteFile, const char* enable)
{
    RequireAdministratorForm();
    const char* const scopes[] = {"all", "admin", "nobody"};
    if (!enable || std::none_of(std::begin(scopes), std::end(scopes),
                                [&](const char* scope) { return std::strcmp(scope, enable) == 0; }))
        HTHROW(HServerException, kUnusableValue);
    if (upload && !HasJavaScriptExtension(upload->GetFileName()))
        HTHROW(HQVException, kNotJavaScript);
    HObject* settings = GetConfigChild("CustomizeJS");
    settings->SetProperty("CustomizeJSFileEnable", enable);
    if (upload) {
        HBasicString<> key;
        MakeRandomToken(key);
        if (key.IsEmpty())
            HTHROW(HServerException, kNotMade);
        settings->SetProperty("CustomizeJSFile", upload->GetFileName());
        settings->SetProperty("CustomizeJSFileVersion", Now());
        settings->SetProperty("Key", key);
        QueueUploadSave(*upload, settings);
    } else if (deleteFile) {
        for (const char* name : {"CustomizeJSFile", "CustomizeJSFileVersion", "CustomizeJSFileEnable", "Key"})
            settings->RemoveProperty(name);
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kCompanyFolder, settings->GetID(), 0);
    }
    return 1;
}

int HSystemLogic::SetInternetConnection(const HValue&)
{
    return 1;
}
