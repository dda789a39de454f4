// The command object "Design" (see HDesignCommand.h).
#include "QV/command/HDesignCommand.h"

#include <sys/stat.h>

#include "QV/program/HQVServer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/portal/DesignList.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/shell/ImageFiles.h"
#include "script/ScriptObjectSupport.h"

namespace {

// The service address with the part appended; empty without a service.
HBasicString<> ServiceURL(const char* part)
{
    HBasicString<> url(dynamic_cast<HServer&>(*GetServer()).GetSettings().designThemeBaseURL);
    if (url.IsEmpty())
        return url;
    if (url.GetText()[url.GetLength() - 1] != '/')
        url += "/";
    url += part;
    return url;
}

// The user's theme image in the file area.
HBasicString<> ThemeImagePath()
{
    HBasicString<> path;
    path.Format("%s/%s/%lu/%s", GetQVSystem()->GetFileDirectory(), "Personal",
                static_cast<unsigned long>(RequireLoginUserID()), "ThemeImage");
    return path;
}

const HValue* TextOr(const char* name, const char* fallback)
{
    const char* text = HDesignLogic::GetCustomDesign()->GetProperty(name)->GetString();
    return CommandText(text && *text ? text : fallback);
}

// An upload that is a regular file of at most the limit (HQVException
// 14014 otherwise).
void CheckThemeImageFile(const HFileItem& upload)
{
    struct stat status {};
    const char* path = upload.GetTemporaryPath();
    if (!path || !*path || stat(path, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > HDesignCommand::kMaxThemeImageSize)
        throw HQVException(14014);
}

} // namespace

const HValue* HDesignCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDesignCommand> table[] = {
        {"Initialize", 0, &HDesignCommand::Initialize},
        {"GetHtmlURL", 0, &HDesignCommand::GetHtmlURL},
        {"GetImageURL", 0, &HDesignCommand::GetImageURL},
        {"IsBasicDesign", 0, &HDesignCommand::IsBasicDesign},
        {"SetDesign", 0, &HDesignCommand::SetDesign},
        {"SetCustomTheme", 3, &HDesignCommand::SetCustomTheme},
        {"GetCustomBaseColor", 0, &HDesignCommand::GetCustomBaseColor},
        {"GetCustomThemeImagePosition", 0, &HDesignCommand::GetCustomThemeImagePosition},
        {"ThemeImageExist", 0, &HDesignCommand::ThemeImageExist},
        {"GetCustomIconFrame", 0, &HDesignCommand::GetCustomIconFrame},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDesignCommand::Initialize(HArgs& args)
{
    HObject* ids = CommandArgObject(args, 0);
    HObject* names = CommandArgObject(args, 1);
    if (!ids || !names)
        throw HServerException(501, nullptr, __LINE__);
    HDesignLogic::LoadDesignList(ids, names);
    return CommandNull();
}

const HValue* HDesignCommand::GetHtmlURL(HArgs&)
{
    const HBasicString<> url = ServiceURL("html");
    return url.IsEmpty() ? CommandNull() : CommandText(url);
}

const HValue* HDesignCommand::GetImageURL(HArgs&)
{
    const HBasicString<> url = ServiceURL("image");
    return url.IsEmpty() ? CommandNull() : CommandText(url);
}

const HValue* HDesignCommand::IsBasicDesign(HArgs& args)
{
    return CommandInt(HDesignLogic::IsStandardDesign(CommandArgText(args, 0).GetText()) ? 1 : 0);
}

const HValue* HDesignCommand::SetDesign(HArgs&)
{
    const HBasicString<> design(RequestParameter("Design").GetString());
    if (design.IsEmpty())
        return CommandNull();
    HObject* topPage = HPersonalLogic::GetTopPage();
    topPage->SetProperty("TX9Design", design.GetText());
    topPage->SetProperty("LastModified", HValue().SetTimeStamp(GetQVSystem()->GetRequestTime()));
    return CommandNull();
}

const HValue* HDesignCommand::SetCustomTheme(HArgs& args)
{
    HObject* design = HDesignLogic::GetCustomDesign();
    HFileItem* upload = GetMultiPart().Find("ThemeImage");
    if (upload) {
        // Every check before the first change, so a refused image changes nothing.
        CheckImageFileName(upload->GetFileName());
        CheckImageFileContent(*upload);
        CheckThemeImageFile(*upload);
    }
    design->SetProperty("BaseColor", CommandArgText(args, 0).GetText());
    HFileActions& actions = GetQVSystem()->GetFileActions();
    if (upload) {
        design->SetProperty("ThemeImageName", upload->GetFileName());
        design->SetProperty("ThemeImageVersion", HValue().SetTimeStamp(GetQVSystem()->GetRequestTime()));
        actions.QueueUploadSave(upload, ThemeImagePath().GetText());
    } else if (RequestParameter("ImageDelete").GetInt() != 0) {
        design->RemoveProperty("ThemeImageName");
        design->RemoveProperty("ThemeImageVersion");
        actions.QueueFileRemove(ThemeImagePath().GetText());
    }
    design->SetProperty("ThemeImagePosition", CommandArgText(args, 1).GetText());
    design->SetProperty("IconFrame", CommandArgText(args, 2).GetText());
    return CommandTrue();
}

const HValue* HDesignCommand::GetCustomBaseColor(HArgs&)
{
    return TextOr("BaseColor", "custom_blue");
}

const HValue* HDesignCommand::GetCustomThemeImagePosition(HArgs&)
{
    return TextOr("ThemeImagePosition", "pos_header");
}

const HValue* HDesignCommand::ThemeImageExist(HArgs&)
{
    struct stat status {};
    if (stat(ThemeImagePath().GetText(), &status) != 0)
        return CommandFalse();
    HObject* design = HDesignLogic::GetCustomDesign();
    SetRequestParameter("ThemeImageName", *design->GetProperty("ThemeImageName"));
    SetRequestParameterInt("ThemeImageVersion", design->GetProperty("ThemeImageVersion")->GetInt());
    return CommandTrue();
}

const HValue* HDesignCommand::GetCustomIconFrame(HArgs&)
{
    return TextOr("IconFrame", "iconframe_none");
}
