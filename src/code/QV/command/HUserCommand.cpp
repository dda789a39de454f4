// The command object "User" (see HUserCommand.h). Every change checks the
// administrator's posted form first, through the users logic, so a refused
// request reads no admin data file and changes nothing.
#include "QV/command/HUserCommand.h"

#include <string>
#include <vector>

#include "QV/batch/HPersonalInitBatchCommand.h"
#include "QV/command/ImportCSVFile.h"
#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/users/HUserLogic.h"
#include "QVObject/admin/HUserSearch.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr int kNotStored = 501;
constexpr int kNotText = 10201;
constexpr int kDeletesHimself = 14104;
constexpr int kMaxGroupRows = 100000;

HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

HQVAdminData& AdminData()
{
    auto* admin = dynamic_cast<HQVAdmin*>(GetQVSystem()->GetObject("QVAdmin"));
    if (!admin)
        HTHROW(HServerException, kNotStored);
    HQVAdminData& data = admin->GetData();
    data.Load();
    return data;
}

// While the administration is not open to all, a listed administrator who
// deleted himself would leave nobody who may administer the system.
void RefuseDeletingAnAdministrator(uint32_t userID)
{
    HQVAdminData& data = AdminData();
    if (!data.IsAll() && data.IsIdListed(userID))
        HTHROW(HQVException, kDeletesHimself);
}

// The texts of a user's form; "Password" and "Retype" must be texts (a form
// that shows a stored password sends its unchanged placeholders).
struct UserForm {
    HBasicString<> name = Text("Name");
    HBasicString<> account = Text("Account");
    HBasicString<> yomi = Text("Yomi");
    HBasicString<> mail = Text("Mail");
    HBasicString<> url = Text("URL");
    HBasicString<> tel = Text("Tel");
    HBasicString<> password;
    HBasicString<> retype;
    std::vector<uint32_t> groupIDs = RequestParameterIDs("GID");
    uint32_t topGroupID = RequestParameter("FirstGID").GetDWord();
    HUserTexts texts;

    UserForm()
    {
        for (const char* field : {"Password", "Retype"}) {
            if (RequestParameter(field).GetTag() != HValue::kString)
                HTHROW(HServerException, kNotText);
        }
        password = Text("Password");
        retype = Text("Retype");
        texts = {name.GetText(), account.GetText(), yomi.GetText(), mail.GetText(),
                 url.GetText(),  tel.GetText(),     password.GetText(), retype.GetText()};
    }
    const uint32_t* Groups() const { return groupIDs.empty() ? nullptr : groupIDs.data(); }
    int32_t GroupCount() const { return static_cast<int32_t>(groupIDs.size()); }
    static HUploadedFile* Photo() { return GetMultiPart().Find("ImageFile"); }
};

struct GroupForm {
    HBasicString<> name = Text("Name");
    HBasicString<> yomi = Text("Yomi");
    HBasicString<> mail = Text("Mail");
    HBasicString<> url = Text("URL");
    HBasicString<> tel = Text("Tel");
    HBasicString<> fax = Text("Fax");
    std::vector<uint32_t> userIDs = RequestParameterIDs("UID");
    HGroupTexts texts{name.GetText(), yomi.GetText(), mail.GetText(), url.GetText(), tel.GetText(), fax.GetText()};

    const uint32_t* Users() const { return userIDs.empty() ? nullptr : userIDs.data(); }
    int32_t UserCount() const { return static_cast<int32_t>(userIDs.size()); }
};

// The logged-in user deleted himself: the shared login cookie goes and the
// login ends.
void LogOutDeletedUser()
{
    GetQVSystem()->HandleLogout();
}

} // namespace

const HValue* HUserCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HUserCommand> table[] = {
        {"Add", 0, &HUserCommand::Add},
        {"Modify", 0, &HUserCommand::Modify},
        {"ModifyUserGroup", 0, &HUserCommand::ModifyUserGroup},
        {"Init", 0, &HUserCommand::Init},
        {"Delete", 0, &HUserCommand::Delete},
        {"DeleteMulti", 0, &HUserCommand::DeleteMulti},
        {"DeleteAll", 0, &HUserCommand::DeleteAll},
        {"AddGroup", 0, &HUserCommand::AddGroup},
        {"ModifyGroup", 0, &HUserCommand::ModifyGroup},
        {"DeleteGroup", 0, &HUserCommand::DeleteGroup},
        {"DeleteMultiGroup", 0, &HUserCommand::DeleteMultiGroup},
        {"DeleteAllGroup", 0, &HUserCommand::DeleteAllGroup},
        {"ImportCSV", 0, &HUserCommand::ImportCSV},
        {"ImportGroupCSV", 0, &HUserCommand::ImportGroupCSV},
        {"ImportData", 0, &HUserCommand::ImportData},
        {"AddGroupLink", 0, &HUserCommand::AddGroupLink},
        {"ModifyGroupLink", 0, &HUserCommand::ModifyGroupLink},
        {"GetSearch", 1, &HUserCommand::GetSearch},
        {"GetUIDFromName", 1, &HUserCommand::GetUIDFromName},
        {"SetNotifySmart", 0, &HUserCommand::SetNotifySmart},
        {"SetPushConfig", 0, &HUserCommand::SetPushConfig},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HUserCommand::Add(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const UserForm form;
    return CommandInt(static_cast<int32_t>(HUserLogic::AddUser(form.texts, form.topGroupID, form.Groups(),
                                                               form.GroupCount(), true, UserForm::Photo())));
}

const HValue* HUserCommand::Modify(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const UserForm form;
    const uint32_t userID = RequestParameter("ID").GetDWord();
    HUserLogic::ModifyUser(userID, form.texts, form.topGroupID, form.Groups(), form.GroupCount(), true,
                           UserForm::Photo(), RequestParameter("Delete").GetInt() != 0);
    // The user form's suspension box, where the form has one.
    if (HasRequestParameter("Suspend"))
        HUserLogic::SetUserSuspended(userID, RequestParameter("Suspend").GetInt() != 0);
    return CommandNull();
}

const HValue* HUserCommand::ModifyUserGroup(HArgs&)
{
    const std::vector<uint32_t> groupIDs = RequestParameterIDs("GID");
    HUserLogic::SetUserGroupsAndTop(RequestParameter("ID").GetDWord(), RequestParameter("FirstGID").GetDWord(),
                                    groupIDs.empty() ? nullptr : groupIDs.data(),
                                    static_cast<int32_t>(groupIDs.size()));
    return CommandNull();
}

const HValue* HUserCommand::Init(HArgs& args)
{
    HUserLogic::RequireUserAdministration();
    HBasicString<> userID;
    userID.Format("%lu", static_cast<unsigned long>(CommandArg(args, 0).GetDWord()));
    HCGIArgs options;
    for (const char* option : {"-s", "-exec", "-uid", userID.GetText()})
        options.Add(option);
    const uint32_t login = LoginUserID();
    bool done = false;
    try {
        auto* server = dynamic_cast<HServer*>(GetServer());
        if (!server)
            HTHROW(HServerException, kNotStored);
        HPersonalInitBatchCommand job("init", 10);
        // A page's standard output is its response.
        job.SetLogOnly(true);
        done = job.Run(*server, options);
    } catch (const HException&) {
        done = false;
    }
    // The job closed every store: the request goes on with the main store
    // opened again and its user looked up anew.
    HQVSystem* system = GetQVSystem();
    HCollection* users = InterfaceOf<HCollection>(system->GetUsers());
    system->SetActingUser(login != 0 && users ? users->GetByID(login) : nullptr);
    return CommandInt(done ? 1 : 0);
}

const HValue* HUserCommand::Delete(HArgs& args)
{
    HUserLogic::RequireUserAdministration();
    const uint32_t userID = RequestParameter("ID").GetDWord();
    const bool checked = CommandArgInt(args, 0) == 0;
    const bool himself = checked && LoginUserID() != 0 && LoginUserID() == userID;
    if (himself)
        RefuseDeletingAnAdministrator(userID);
    HUserLogic::DeleteUser(userID);
    if (himself)
        LogOutDeletedUser();
    return CommandNull();
}

const HValue* HUserCommand::DeleteMulti(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const std::vector<uint32_t> userIDs = RequestParameterIDs("UID");
    const uint32_t login = LoginUserID();
    bool himself = false;
    for (uint32_t id : userIDs)
        himself = himself || (login != 0 && id == login);
    if (himself)
        RefuseDeletingAnAdministrator(login);
    for (uint32_t id : userIDs)
        HUserLogic::DeleteUser(id);
    if (himself)
        LogOutDeletedUser();
    return CommandNull();
}

const HValue* HUserCommand::DeleteAll(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const bool loggedIn = LoginUserID() != 0;
    HUserLogic::DeleteAllUsers();
    HQVAdminData& data = AdminData();
    data.Reset();
    data.SetAll(true);
    data.Save();
    if (loggedIn) {
        GetQVSystem()->Logout();
        SetCookie("Login", "", 0, nullptr, nullptr, false);
    }
    return CommandNull();
}

const HValue* HUserCommand::AddGroup(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const GroupForm form;
    const uint32_t groupID = HUserLogic::AddGroup(form.texts);
    if (form.UserCount() > 0)
        HUserLogic::SetGroupUsers(groupID, form.Users(), form.UserCount());
    return CommandInt(static_cast<int32_t>(groupID));
}

const HValue* HUserCommand::ModifyGroup(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    const GroupForm form;
    const uint32_t groupID = RequestParameter("GID").GetDWord();
    HUserLogic::ModifyGroup(groupID, form.texts);
    HUserLogic::SetGroupUsers(groupID, form.Users(), form.UserCount());
    return CommandNull();
}

const HValue* HUserCommand::DeleteGroup(HArgs&)
{
    HUserLogic::DeleteGroup(RequestParameter("GID").GetDWord());
    return CommandNull();
}

const HValue* HUserCommand::DeleteMultiGroup(HArgs&)
{
    HUserLogic::RequireUserAdministration();
    for (uint32_t id : RequestParameterIDs("GID"))
        HUserLogic::DeleteGroup(id);
    return CommandNull();
}

const HValue* HUserCommand::DeleteAllGroup(HArgs&)
{
    HUserLogic::DeleteAllGroups();
    return CommandNull();
}

const HValue* HUserCommand::ImportGroupCSV(HArgs&)
{
    // Every row checks the administrator too; checked first, a refused
    // import reads no file.
    HUserLogic::RequireUserAdministration();
    const HBasicString<> encoding = Text("fencoding");
    const int rejected = ImportCSVFile(nullptr, "Quaden", "Group", encoding.GetText(),
                                       RequestParameter("ItemName").GetInt() != 0, &HUserLogic::ImportGroupRow,
                                       kMaxGroupRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotStored);
    return CommandInt(rejected);
}

const HValue* HUserCommand::ImportData(HArgs&)
{
    return CommandNull();
}

const HValue* HUserCommand::AddGroupLink(HArgs&)
{
    return CommandInt(
        static_cast<int32_t>(HUserLogic::AddGroupLink(RequestParameter("GID").GetDWord(), GetRequestArgs())));
}

const HValue* HUserCommand::ModifyGroupLink(HArgs&)
{
    return CommandInt(HUserLogic::ModifyGroupLink(RequestParameter("GID").GetDWord(),
                                                  RequestParameter("ID").GetDWord(), GetRequestArgs()));
}

const HValue* HUserCommand::GetSearch(HArgs& args)
{
    HObject* collection = CommandArgObject(args, 0);
    if (!collection)
        return CommandNull();
    return CommandObject(HUserLogic::GetUserSearch(collection));
}

const HValue* HUserCommand::GetUIDFromName(HArgs& args)
{
    // Who has an account here is not a guest's to ask.
    RequireLoginUser();
    const HBasicString<> name = CommandArgText(args, 0);
    return CommandInt(static_cast<int32_t>(HUserLogic::FindUserByName(name.GetText())));
}

const HValue* HUserCommand::SetNotifySmart(HArgs&)
{
    HObject* user = GetItemByID(GetQVSystem()->GetObject("Users"), RequestParameter("ID").GetDWord(), IFACE_TARGET);
    HUserLogic::SetNotifySmart(user, RequestParameter("NotifySmart").GetInt());
    return CommandNull();
}

const HValue* HUserCommand::SetPushConfig(HArgs&)
{
    if (LoginUserID() == 0)
        return CommandNull();
    // The setting is stored also in a request that opened the main store
    // for reading only; the reopening finds the logged-in user again.
    GetQVSystem()->ReopenForWriting("Quaden");
    HObject* user = GetQVSystem()->GetLoginUser();
    if (!GetQVSystem()->GetObject("Users") || !user)
        return CommandNull();
    HUserLogic::SetPushConfig(user, RequestParameter("ScheduleOfOneDay").GetDWord() != 0,
                              RequestParameter("TodayNotifyTime"), RequestParameter("TomorrowNotifyTime"));
    return CommandNull();
}
