// The command object of the module "Personal" (see HPersonalCommand.h): its
// method table, and the methods of the top page, the menus, the personal
// groups, the profile and the password. Every method reads its input, calls
// one personal operation and answers; the operations refuse a guest before
// they read or write anything.
#include "QV/command/HPersonalCommand.h"

#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HTarget.h"
#include "script/ScriptObjectSupport.h"

namespace {

std::string Text(const char* name)
{
    return RequestParameter(name).GetString();
}

uint32_t ID(const char* name)
{
    return RequestParameter(name).GetDWord();
}

// The menu entry kinds that "MenuType" picks, ASCII case ignored.
bool IsMenuType(const char* kind)
{
    return StrICmp(RequestParameter("MenuType").GetString(), kind) == 0;
}

HUploadedFile* Upload(const char* field)
{
    return GetMultiPart().Find(field);
}

// The posted group form: its users, facilities, name and first-group flag.
struct GroupForm {
    std::string name = Text("Name");
    std::vector<uint32_t> userIDs = RequestParameterIDs("UID");
    std::vector<uint32_t> facilityIDs = RequestParameterIDs("FID");
    bool top = RequestParameter("Top").GetInt() != 0;
};

struct LinkForm {
    std::string name = Text("Name");
    std::string url = Text("URL");
    std::string imageType = Text("ImageType");
    std::string imageURL = Text("ImageURL");
};

} // namespace

const HValue* HPersonalCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HPersonalCommand> table[] = {
        {"Config", 0, &HPersonalCommand::Config},
        {"ConfigValue", 1, &HPersonalCommand::ConfigValue},
        {"PersonalConfig", 0, &HPersonalCommand::PersonalConfig},
        {"TopPageConfig", 0, &HPersonalCommand::TopPageConfig},
        {"GetTopPageLayoutInUse", 0, &HPersonalCommand::GetTopPageLayoutInUse},
        {"ClearTopPageLayout", 0, &HPersonalCommand::ClearTopPageLayout},
        {"AddPortlet", 2, &HPersonalCommand::AddPortlet},
        {"RemovePortlet", 2, &HPersonalCommand::RemovePortlet},
        {"MovePortlet", 3, &HPersonalCommand::MovePortlet},
        {"SetPortletLayout", 3, &HPersonalCommand::SetPortletLayout},
        {"ResetPortletLayout", 3, &HPersonalCommand::ResetPortletLayout},
        {"GetPortlet", 1, &HPersonalCommand::GetPortlet},
        {"GetPortletPart", 1, &HPersonalCommand::GetPortletPart},
        {"GetPortletOrder", 1, &HPersonalCommand::GetPortletOrder},
        {"CopyTopPageLayoutFromDefault", 0, &HPersonalCommand::CopyTopPageLayoutFromDefault},
        {"GetTopPageSystemDefaultLayout", 0, &HPersonalCommand::GetTopPageSystemDefaultLayout},
        {"IsRequiredPortletLibrary", 1, &HPersonalCommand::IsRequiredPortletLibrary},
        {"IsLayoutCustomizeEnabled", 0, &HPersonalCommand::IsLayoutCustomizeEnabled},
        {"ModifyUser", 0, &HPersonalCommand::ModifyUser},
        {"ModifyUserGroup", 0, &HPersonalCommand::ModifyUserGroup},
        {"AddGroup", 0, &HPersonalCommand::AddGroup},
        {"ModifyGroup", 0, &HPersonalCommand::ModifyGroup},
        {"DeleteGroup", 0, &HPersonalCommand::DeleteGroup},
        {"SetLinkView", 0, &HPersonalCommand::SetLinkView},
        {"InitMenu", 0, &HPersonalCommand::InitMenu},
        {"AddStartMenu", 0, &HPersonalCommand::AddStartMenu},
        {"ModifyStartMenu", 0, &HPersonalCommand::ModifyStartMenu},
        {"DeleteStartMenu", 0, &HPersonalCommand::DeleteStartMenu},
        {"AddHeaderMenu", 0, &HPersonalCommand::AddHeaderMenu},
        {"ModifyHeaderMenu", 0, &HPersonalCommand::ModifyHeaderMenu},
        {"UpdateToolMenuTimestamp", 0, &HPersonalCommand::UpdateToolMenuTimestamp},
        {"AttachFile", 0, &HPersonalCommand::AttachFile},
        {"ReuseFile", 3, &HPersonalCommand::ReuseFile},
        {"ReuseDBFieldFile", 5, &HPersonalCommand::ReuseDBFieldFile},
        {"GetPrivateMessages", 0, &HPersonalCommand::GetPrivateMessages},
        {"GetPublicMessages", 0, &HPersonalCommand::GetPublicMessages},
        {"GetNotifiedMail", 0, &HPersonalCommand::GetNotifiedMail},
        {"GetNotifiedReportIdMap", 0, &HPersonalCommand::GetNotifiedReportIdMap},
        {"GetNotifiedProjectIds", 0, &HPersonalCommand::GetNotifiedProjectIds},
        {"GetMessageDraft", 0, &HPersonalCommand::GetMessageDraft},
        {"SetIDDraft", 0, &HPersonalCommand::SetIDDraft},
        {"GetIDDraft", 0, &HPersonalCommand::GetIDDraft},
        {"SetBackPageParameter", 2, &HPersonalCommand::SetBackPageParameter},
        {"SetSearchCondition", 0, &HPersonalCommand::SetSearchCondition},
        {"RemoveSearchCondition", 0, &HPersonalCommand::RemoveSearchCondition},
        {"GetSearchConfig", 1, &HPersonalCommand::GetSearchConfig},
        {"SaveScheduleSearchCondition", 0, &HPersonalCommand::SaveScheduleSearchCondition},
        {"RemoveScheduleSearchCondition", 0, &HPersonalCommand::RemoveScheduleSearchCondition},
        {"GetMark", 3, &HPersonalCommand::GetMark},
        {"SetMark", 3, &HPersonalCommand::SetMark},
        {"ResetMark", 3, &HPersonalCommand::ResetMark},
        {"ResetMarks", 0, &HPersonalCommand::ResetMarks},
        {"ResetAllMarks", 0, &HPersonalCommand::ResetAllMarks},
        {"SetCSVItem", 0, &HPersonalCommand::SetCSVItem},
        {"GetCSVDraft", 0, &HPersonalCommand::GetCSVDraft},
        {"SetMemoVisible", 2, &HPersonalCommand::SetMemoVisible},
        {"IsMemoVisible", 1, &HPersonalCommand::IsMemoVisible},
        {"AccessTaskDatabase", 1, &HPersonalCommand::AccessTaskDatabase},
        {"GetSmartViewField", 1, &HPersonalCommand::GetSmartViewField},
        {"SetTouchViewFields", 0, &HPersonalCommand::SetTouchViewFields},
        {"IsVisibleWelcomePage", 0, &HPersonalCommand::IsVisibleWelcomePage},
        {"ReadWelcomePage", 0, &HPersonalCommand::ReadWelcomePage},
        {"SetDatabaseDisplay", 0, &HPersonalCommand::SetDatabaseDisplay},
        {"ChangePassword", 0, &HPersonalCommand::ChangePassword},
        {"IsVisibleTaskList", 0, &HPersonalCommand::IsVisibleTaskList},
        {"SetTaskListComplete", 0, &HPersonalCommand::SetTaskListComplete},
        {"SetTaskRead", 0, &HPersonalCommand::SetTaskRead},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HPersonalCommand::Config(HArgs&)
{
    HPersonalLogic::GetUserConfig();
    return CommandNull();
}

const HValue* HPersonalCommand::ConfigValue(HArgs& args)
{
    const HValue value = HPersonalLogic::GetUserConfigValue(CommandArgText(args, 0).GetText());
    return &(GetScriptResult() = value);
}

const HValue* HPersonalCommand::PersonalConfig(HArgs&)
{
    HPersonalLogic::GetConfig();
    return CommandNull();
}

const HValue* HPersonalCommand::TopPageConfig(HArgs&)
{
    HPersonalLogic::GetTopPage();
    return CommandNull();
}

const HValue* HPersonalCommand::GetTopPageLayoutInUse(HArgs&)
{
    return CommandObject(HPersonalLogic::GetTopPageLayoutInUse());
}

const HValue* HPersonalCommand::ClearTopPageLayout(HArgs&)
{
    HPersonalLogic::ClearTopPageLayout();
    return CommandNull();
}

const HValue* HPersonalCommand::AddPortlet(HArgs& args)
{
    const uint32_t id = HPersonalLogic::AddPortlet(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText(),
                                                   CommandArgInt(args, 2) != 0);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::RemovePortlet(HArgs& args)
{
    return CommandInt(HPersonalLogic::RemovePortlet(CommandArgText(args, 0).GetText(), CommandArgID(args, 1)));
}

const HValue* HPersonalCommand::MovePortlet(HArgs& args)
{
    return CommandInt(HPersonalLogic::MovePortlet(CommandArgText(args, 0).GetText(), CommandArgID(args, 1),
                                                  CommandArgText(args, 2).GetText()));
}

const HValue* HPersonalCommand::SetPortletLayout(HArgs& args)
{
    HPersonalLogic::SetPortletLayout(CommandArgID(args, 0), CommandArgText(args, 1).GetText(),
                                     CommandArgInt(args, 2));
    return CommandTrue();
}

const HValue* HPersonalCommand::ResetPortletLayout(HArgs& args)
{
    HPersonalLogic::ResetPortletLayout(RequestParameterIDs(CommandArgText(args, 0).GetText()),
                                       RequestParameterIDs(CommandArgText(args, 1).GetText()),
                                       RequestParameterIDs(CommandArgText(args, 2).GetText()));
    return CommandTrue();
}

const HValue* HPersonalCommand::GetPortlet(HArgs& args)
{
    return CommandObject(HPersonalLogic::GetPortlet(CommandArgID(args, 0)));
}

const HValue* HPersonalCommand::GetPortletPart(HArgs& args)
{
    return CommandText(HPersonalLogic::GetPortletPart(CommandArgID(args, 0)));
}

const HValue* HPersonalCommand::GetPortletOrder(HArgs& args)
{
    return CommandInt(HPersonalLogic::GetPortletOrder(CommandArgID(args, 0)));
}

const HValue* HPersonalCommand::CopyTopPageLayoutFromDefault(HArgs&)
{
    HPersonalLogic::CopyTopPageLayoutFromDefault();
    return CommandNull();
}

const HValue* HPersonalCommand::GetTopPageSystemDefaultLayout(HArgs&)
{
    return CommandObject(HPersonalLogic::GetTopPageSystemDefaultLayout());
}

const HValue* HPersonalCommand::IsRequiredPortletLibrary(HArgs& args)
{
    if (args.GetCount() != 1)
        return CommandNull();
    return CommandInt(HPersonalLogic::IsRequiredPortletLibrary(CommandArgText(args, 0).GetText()) ? 1 : 0);
}

const HValue* HPersonalCommand::IsLayoutCustomizeEnabled(HArgs&)
{
    return CommandInt(HPersonalLogic::IsLayoutCustomized() ? 1 : 0);
}

const HValue* HPersonalCommand::ModifyUser(HArgs&)
{
    HPersonalLogic::ModifyUser(Text("Yomi").c_str(), Text("Mail").c_str(), Text("URL").c_str(), Text("Tel").c_str(),
                               ID("FirstGID"), Upload("ImageFile"), RequestParameter("Delete").GetInt() != 0);
    return CommandNull();
}

const HValue* HPersonalCommand::ModifyUserGroup(HArgs&)
{
    HPersonalLogic::ModifyUserGroup(ID("FirstGID"));
    return CommandNull();
}

const HValue* HPersonalCommand::AddGroup(HArgs&)
{
    RequireLoginUser();
    const GroupForm form;
    return CommandInt(static_cast<int32_t>(
        HPersonalLogic::AddGroup(form.name.c_str(), form.userIDs, form.facilityIDs, form.top)));
}

const HValue* HPersonalCommand::ModifyGroup(HArgs&)
{
    RequireLoginUser();
    const GroupForm form;
    HPersonalLogic::ModifyGroup(ID("ID"), form.name.c_str(), form.userIDs, form.facilityIDs, form.top);
    return CommandNull();
}

const HValue* HPersonalCommand::DeleteGroup(HArgs&)
{
    RequireLoginUser();
    HPersonalLogic::DeleteGroup(ID("ID"));
    return CommandNull();
}

const HValue* HPersonalCommand::SetLinkView(HArgs&)
{
    HPersonalLogic::SetLinkView(GetRequestArgs());
    return CommandNull();
}

const HValue* HPersonalCommand::InitMenu(HArgs&)
{
    HPersonalLogic::InitMenu();
    return CommandNull();
}

const HValue* HPersonalCommand::AddStartMenu(HArgs&)
{
    uint32_t id = 0;
    if (IsMenuType("System")) {
        id = HPersonalLogic::AddStartMenuModule(Text("ModuleName").c_str(), Text("Module").c_str());
    } else if (IsMenuType("App")) {
        id = HPersonalLogic::AddStartMenuDatabase(Text("AppName").c_str(), ID("DID"));
    } else {
        const LinkForm form;
        id = HPersonalLogic::AddStartMenuLink(form.name.c_str(), form.url.c_str(), form.imageType.c_str(),
                                              form.imageURL.c_str(), Upload("ImageFile"));
    }
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::ModifyStartMenu(HArgs&)
{
    const uint32_t id = ID("ID");
    if (IsMenuType("System")) {
        HPersonalLogic::ModifyStartMenuModule(id, Text("ModuleName").c_str(), Text("Module").c_str());
    } else if (IsMenuType("App")) {
        HPersonalLogic::ModifyStartMenuDatabase(id, Text("AppName").c_str(), ID("DID"));
    } else {
        const LinkForm form;
        HPersonalLogic::ModifyStartMenuLink(id, form.name.c_str(), form.url.c_str(), form.imageType.c_str(),
                                            form.imageURL.c_str(), Upload("ImageFile"),
                                            RequestParameter("Delete").GetInt() != 0);
    }
    return CommandNull();
}

const HValue* HPersonalCommand::DeleteStartMenu(HArgs&)
{
    HPersonalLogic::DeleteStartMenu(ID("ID"));
    return CommandNull();
}

const HValue* HPersonalCommand::AddHeaderMenu(HArgs&)
{
    uint32_t id = 0;
    if (IsMenuType("System"))
        id = HPersonalLogic::AddHeaderMenuModule(Text("ModuleName").c_str(), Text("Module").c_str());
    else if (IsMenuType("Separator"))
        id = HPersonalLogic::AddHeaderMenuSeparator();
    else
        id = HPersonalLogic::AddHeaderMenuLink(Text("Name").c_str(), Text("URL").c_str());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::ModifyHeaderMenu(HArgs&)
{
    const uint32_t id = ID("ID");
    if (IsMenuType("System"))
        HPersonalLogic::ModifyHeaderMenuModule(id, Text("ModuleName").c_str(), Text("Module").c_str());
    else
        HPersonalLogic::ModifyHeaderMenuLink(id, Text("Name").c_str(), Text("URL").c_str());
    return CommandNull();
}

const HValue* HPersonalCommand::UpdateToolMenuTimestamp(HArgs&)
{
    HPersonalLogic::UpdateToolMenuTimestamp();
    return CommandNull();
}

const HValue* HPersonalCommand::ChangePassword(HArgs& args)
{
    GetQVSystem()->ChangePassword(CommandArgText(args, 0).GetText());
    return CommandNull();
}
