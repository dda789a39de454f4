// Test support of the mail application: the users who act in the access
// table (an administrator, the owner of the mail data and a second user),
// and a system object over one SQLite store whose login user,
// administrator mode and form post a test sets before each call. The
// system's named objects ("Personal", ...) are the children of the store's
// root, made on first use.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "ArgumentsHost.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "RecordedFileActions.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace mailtest {

constexpr uint32_t kAdministrator = 1;
constexpr uint32_t kOwner = 7;
constexpr uint32_t kSecondUser = 8;
// A key of a test installation (qv.ini MailSecretKey).
constexpr char kMailSecretKey[] = "8f2c1e0d4b6a39587766554433221100ffeeddccbbaa99887766554433221100";

class MailTestServer : public HGeneralServer {
public:
    MailTestServer() { SetServer(this); }
    ~MailTestServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return key.c_str(); }
    bool IsCloudMode() const override { return cloud; }
    const char* GetConfiguredBaseURL() override { return baseURL.c_str(); }
    const char* GetScriptFileName() override { return "qv.cgi"; }
    int32_t GetMailSendAndReceiveMaxMB() override { return maxMailMB; }
    int32_t GetMailCountLimit() override { return mailCount; }
    bool IsAutoReceiveDisabled() override { return autoReceiveDisabled; }
    int32_t GetAutoReceiveInterval() override { return autoReceiveInterval; }

    std::string key = kMailSecretKey;
    bool cloud = false;
    std::string baseURL = "https://qv.example/cgi-bin/";
    int32_t maxMailMB = 0;  // qv.ini MailSendAndReceiveMaxSize
    int32_t mailCount = kDefaultMailCount;
    bool autoReceiveDisabled = false;  // debug.ini [AutoReceive]
    int32_t autoReceiveInterval = 0;
};

// A user as the session knows it: only its id.
class MailTestUser : public HObject {
public:
    explicit MailTestUser(uint32_t id = 0) : m_id(id) {}
    uint32_t GetID() const override { return m_id; }
    // The properties a test gives the session's user.
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override
    {
        m_properties[name] = value;
        return 1;
    }
    const HValue* GetProperty(const char* name) override
    {
        auto found = m_properties.find(name);
        return found == m_properties.end() ? &HValue::GetNullValue() : &found->second;
    }

private:
    uint32_t m_id;
    std::map<std::string, HValue> m_properties;
};

class MailTestSystem : public HGeneralSystem {
public:
    explicit MailTestSystem(HSQLiteDatabase& store, std::string fileFolder)
        : files(std::move(fileFolder)), m_store(store)
    {
        SetSystem(this);
    }
    ~MailTestSystem() override { SetSystem(nullptr); }

    int IsLoggedIn() override { return userID != 0; }
    HObject* GetLoginUser() override { return userID ? User(userID) : nullptr; }
    bool IsAdmin() override { return userID != 0 && admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return now; }
    const char* GetFileDirectory() override { return files.c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override { return Child(name); }

    // Acts as that user (0: a guest), as administrator only for kAdministrator.
    void ActAs(uint32_t id)
    {
        userID = id;
        admin = id == kAdministrator;
    }
    HObject* User(uint32_t id)
    {
        return &m_users.try_emplace(id, id).first->second;
    }

    uint32_t userID = 0;
    bool admin = false;
    bool formPost = true;  // a POST carrying the session's form key
    int32_t now = 1700000000;
    std::string files;
    RecordedFileActions actions;

private:
    HObject* Child(const char* name)
    {
        auto* root = static_cast<HTarget*>(m_store.GetRoot());
        HObject* child = root->GetObject(name);
        if (!child) {
            child = m_store.CreateObject("Object");
            root->SetObject(name, child);
        }
        return child;
    }

    HSQLiteDatabase& m_store;
    std::map<uint32_t, MailTestUser> m_users;
};

// Stores the users of those ids (ascending, above the store's last id) in
// the root's "Users" list, the ids below them taken by spare objects; the
// session's users are found there by id.
inline void AddStoredUsers(HSQLiteDatabase& store, std::initializer_list<uint32_t> ids)
{
    HObject* root = store.GetRoot();
    root->SetObject("Users", store.CreateObject("List"));
    root->SetObject("Spare", store.CreateObject("List"));
    auto* users = InterfaceOf<HCollection>(root->GetObject("Users"));
    auto* spare = InterfaceOf<HCollection>(root->GetObject("Spare"));
    for (uint32_t id : ids) {
        while (store.GetLastID() + 1 < id)
            spare->AddTail(store.CreateObject("Object"));
        HPersist* user = store.CreateObject("Object");
        users->AddTail(user);
        if (user->GetID() != id)
            throw std::logic_error("user id " + std::to_string(user->GetID()) + " instead of " + std::to_string(id));
    }
}

// A new server at the tail of the system's mail server list, filled by
// fill; its id.
inline uint32_t AddListedMailServer(const std::function<void(HObject*)>& fill)
{
    HObject* list = GetMailServerList();
    HObject* server = CreateObjectByClassName("Object", list);
    InterfaceOf<HCollection>(list)->AddTail(server);
    fill(server);
    return server->GetID();
}

// A POP3 account of the stored user on a new listed server at
// 127.0.0.1:port, logging in as name with the password; its id.
inline uint32_t AddLoopbackPop3Account(uint32_t userID, uint16_t port, const char* name, const char* address,
                                       const char* password)
{
    const uint32_t serverID = AddListedMailServer([&](HObject* s) {
        s->SetProperty("POP3", "127.0.0.1");
        s->SetProperty("POP3Port", static_cast<int32_t>(port));
    });
    HObject* user = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"))->GetByID(userID);
    HObject* account = GetUserMailAccount(user, CreateUserMailAccount(userID));
    account->SetProperty("MailServerID", serverID);
    account->SetProperty("Name", name);
    account->SetProperty("Mail", address);
    WriteMailSecret(account, "_Password", userID, password);
    return account->GetID();
}

// Carries out the recorded moves and removals as the shell does after the
// commit, then forgets them; false when a move failed.
inline bool RunRecordedFileActions(RecordedFileActions& recorded)
{
    bool moved = true;
    for (const std::string& action : recorded.actions) {
        if (action.rfind("move ", 0) == 0) {
            const size_t arrow = action.find(" -> ");
            moved = rename(action.substr(5, arrow - 5).c_str(), action.substr(arrow + 4).c_str()) == 0 && moved;
        } else if (action.rfind("remove ", 0) == 0) {
            unlink(action.substr(7).c_str());
        }
    }
    recorded.actions.clear();
    return moved;
}

// Appends the named texts to a request's argument list.
inline void AddArguments(HProperties& args, std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, value] : values)
        args.Add(name)->GetValue().SetString(value);
}

// The request parameters of a page, for methods that leave values there.
class MailScriptHost : public ArgumentsHost {
public:
    MailScriptHost() { parameters.SetSortedMode(true); }

    // The request parameter "ReplyString", empty when it is not set.
    std::string ReplyString() const
    {
        const HProperty* reply = parameters.Find("ReplyString");
        return reply ? reply->GetValue().GetString() : "";
    }
};

// The content types of the file names the mail tests send ("txt", "csv"),
// bound in place of the program's type table.
inline bool TestContentType(const char* extension, std::string& mainType, std::string& subType)
{
    static const std::map<std::string, std::string> kTextTypes{{"txt", "plain"}, {"csv", "csv"}};
    const auto found = kTextTypes.find(extension);
    if (found == kTextTypes.end())
        return false;
    mainType = "text";
    subType = found->second;
    return true;
}

// The code a call throws (0: none), as the server's error page would get it.
inline int Outcome(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HToolsException& e) {
        return e.GetCode();
    }
    return 0;
}

// The module "Mail" switched on or off in the installation below scratch
// (the user directory of the test): its switch file tx5/module/Mail.
inline void SwitchMailModule(const ScratchDirectory& scratch, bool on)
{
    std::filesystem::create_directories(scratch / "tx5/module");
    if (on)
        std::ofstream(scratch / "tx5/module/Mail").flush();
    else
        std::filesystem::remove(scratch / "tx5/module/Mail");
}

} // namespace mailtest
