// The command object "WistarUserSync" (see HDBWistarUserSyncCommand.h).
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBUserSyncData.h"
#include "QV/program/HQVServer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/users/HUserLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "platform/SystemRandom.h"

namespace {

constexpr int kNoRandom = 101;

std::string TextOf(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    const char* text = value->GetTag() == HValue::kEmpty ? "" : value->GetString();
    return text ? text : "";
}

std::string RequestText(const char* name)
{
    const HValue& value = RequestParameter(name);
    return value.GetTag() == HValue::kString && value.GetText() ? value.GetText() : "";
}

std::vector<HObject*> Members(const char* listName)
{
    std::vector<HObject*> members;
    if (HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject(listName)))
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            if (HObject* member = walk->GetNext())
                members.push_back(member);
    return members;
}

// The first one whose property equals the text exactly, taken off the list.
HObject* TakeFirst(std::vector<HObject*>& remaining, const char* property, const std::string& text)
{
    for (auto it = remaining.begin(); it != remaining.end(); ++it) {
        if (TextOf(*it, property) == text) {
            HObject* found = *it;
            remaining.erase(it);
            return found;
        }
    }
    return nullptr;
}

// A group or user made (or taken over) by a sync carries the foreign key
// it was made for as "GGFK"; any other is the installation's own.
bool IsSynced(HObject* member)
{
    return !TextOf(member, "GGFK").empty();
}

// The new member of the list gets the foreign key it was made for.
void MarkSynced(const char* listName, uint32_t id, const std::string& foreignKey)
{
    for (HObject* member : Members(listName))
        if (member->GetID() == id)
            member->SetProperty("GGFK", foreignKey.c_str());
}

void SyncGroups(const std::vector<HDBUserSyncGroup>& groups)
{
    std::vector<HObject*> remaining = Members("Groups");
    for (const HDBUserSyncGroup& entry : groups) {
        if (HObject* group = TakeFirst(remaining, "GGFK", entry.foreignKey)) {
            const std::string yomi = TextOf(group, "Yomi"), mail = TextOf(group, "Mail"), url = TextOf(group, "URL"),
                              tel = TextOf(group, "Tel"), fax = TextOf(group, "Fax");
            HGroupTexts texts;
            texts.name = entry.name.c_str();
            texts.yomi = yomi.c_str();
            texts.mail = mail.c_str();
            texts.url = url.c_str();
            texts.tel = tel.c_str();
            texts.fax = fax.c_str();
            HUserLogic::ModifyGroup(group->GetID(), texts);
            continue;
        }
        HGroupTexts texts;
        texts.name = entry.name.c_str();
        MarkSynced("Groups", HUserLogic::AddGroup(texts), entry.foreignKey);
    }
    // A group the installation made by hand carries no foreign key: the
    // push does not know it and never deletes it.
    for (HObject* group : remaining)
        if (IsSynced(group))
            HUserLogic::DeleteGroup(group->GetID());
}

std::vector<uint32_t> GroupIDsOf(const std::vector<std::string>& keys)
{
    const std::vector<HObject*> groups = Members("Groups");
    std::vector<uint32_t> ids;
    for (const std::string& key : keys) {
        if (key.empty())
            continue;
        for (HObject* group : groups) {
            if (TextOf(group, "GGFK") == key) {
                ids.push_back(group->GetID());
                break;
            }
        }
    }
    return ids;
}

// Whether a user is the administrator's: the acting user, or one the
// administration's access list names, himself or through a group.
bool IsAdministratorsUser(HObject* user)
{
    if (user->GetID() == LoginUserID())
        return true;
    auto* admin = dynamic_cast<HQVAdmin*>(HSystem::GetInstance().GetObject("QVAdmin"));
    return admin && admin->IsListed(user);
}

std::vector<std::string> SyncUsers(const std::vector<HDBUserSyncUser>& users,
                                   const std::vector<std::string>& takeovers)
{
    std::vector<std::string> unconfirmed;
    std::vector<HObject*> remaining = Members("Users");
    for (const HDBUserSyncUser& entry : users) {
        const std::vector<uint32_t> groupIDs = GroupIDsOf(entry.groupKeys);
        const uint32_t* ids = groupIDs.empty() ? nullptr : groupIDs.data();
        const auto count = static_cast<int32_t>(groupIDs.size());
        HUserTexts texts;
        texts.name = entry.name.c_str();
        texts.account = entry.foreignKey.c_str();
        texts.mail = entry.email.c_str();
        if (HObject* user = TakeFirst(remaining, "Account", entry.foreignKey)) {
            // The installation's own user changes only once the request
            // confirms the takeover of his account.
            if (!IsSynced(user) &&
                std::find(takeovers.begin(), takeovers.end(), entry.foreignKey) == takeovers.end()) {
                unconfirmed.push_back(entry.foreignKey);
                continue;
            }
            const std::string yomi = TextOf(user, "Yomi"), url = TextOf(user, "URL"), tel = TextOf(user, "Tel");
            texts.yomi = yomi.c_str();
            texts.url = url.c_str();
            texts.tel = tel.c_str();
            // The two markers of a password left as it is.
            texts.password = "***************";
            texts.retype = "---------------";
            HUserLogic::ModifyUser(user, texts, user->GetProperty("FirstGID")->GetDWord(), ids, count, false, nullptr,
                                   false);
            user->SetProperty("GGFK", entry.foreignKey.c_str());
            continue;
        }
        const std::string password = MakeUserSyncPassword();
        texts.password = password.c_str();
        texts.retype = password.c_str();
        MarkSynced("Users", HUserLogic::AddUser(texts, 0, ids, count, false, nullptr), entry.foreignKey);
    }
    for (HObject* user : remaining)
        if (IsSynced(user) && !IsAdministratorsUser(user))
            HUserLogic::DeleteUser(user->GetID());
    return unconfirmed;
}

} // namespace

HDBWistarUserSyncCommand::HDBWistarUserSyncCommand()
{
    m_errorMsg.SetString("その他のエラー");
}

const HValue* HDBWistarUserSyncCommand::GetProperty(const char* name)
{
    if (name && StrICmp(name, "ErrorMsg") == 0)
        return &m_errorMsg;
    return CommandNull();
}

void HDBWistarUserSyncCommand::SetErrorMsg(const char* text)
{
    m_errorMsg.SetString(text ? text : "");
}

const HValue* HDBWistarUserSyncCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBWistarUserSyncCommand> table[] = {
        {"UserSync", 0, &HDBWistarUserSyncCommand::UserSync},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBWistarUserSyncCommand::UserSync(HArgs& /*args*/)
{
    RequireAdministratorPost();
    HQVServer* server = GetQVServer();
    const HValue& auth = RequestParameter("auth");
    server->CheckUserSyncRequest(auth.GetTag() == HValue::kEmpty ? nullptr : auth.GetString());
    // Both documents are read before anything changes.
    HDBUserSyncData data;
    data.ParseUsers(RequestText("users"));
    data.ParseGroups(RequestText("groups"));
    const std::vector<std::string> unconfirmed = ApplyUserSync(data, RequestParameterTexts("takeover"));
    server->SetErrorCode(0);
    if (unconfirmed.empty())
        return CommandNull();
    std::string report;
    for (const std::string& account : unconfirmed)
        report += account + "\n";
    return CommandText(report.c_str());
}

std::vector<std::string> ApplyUserSync(const HDBUserSyncData& data, const std::vector<std::string>& takeovers)
{
    SyncGroups(data.groups);
    return SyncUsers(data.users, takeovers);
}

std::string MakeUserSyncPassword()
{
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string password;
    while (password.size() < 10) {
        unsigned char bytes[16];
        if (!FillSystemRandom(bytes, sizeof bytes))
            HTHROW(HServerException, kNoRandom);
        // 248 is the largest multiple of 62 below 256: no letter is likelier.
        for (unsigned char b : bytes)
            if (b < 248 && password.size() < 10)
                password += kAlphabet[b % 62];
    }
    return password;
}
