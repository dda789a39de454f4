// The user administration's commands in a scratch installation: the users
// "admin", "taro" and "hanako" (named as their accounts) and the group
// "Sales", with readers of what the main store holds afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/system/root/HQVSystem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"


constexpr const char* kKeep = "***************";
constexpr const char* kKeepRetype = "---------------";

class UserCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        MakeInstallation();
    }
    // The main store anew, with its three users (named as their accounts)
    // and the group "Sales".
    void MakeInstallation()
    {
        MakeMainStore({}, {"admin", "taro", "hanako"});
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        ASSERT_EQ(store.SetObject("Groups", store.CreateObject("Groups")), 1);
        for (HIterator* it = InterfaceOf<HCollection>(store.GetObject("Users"))->GetIterator(); it->HasNext();) {
            HObject* user = it->GetNext();
            user->SetProperty("Name", user->GetProperty("Account")->GetString());
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(As(kAdmin, [this] { Note(Call("User", "AddGroup", {{"Name", TextValue("Sales")}})); }), 0);
        sales = static_cast<uint32_t>(std::atoi(Notes().c_str()));
        ASSERT_GT(sales, 0U);
    }
    static std::string Id(uint32_t id) { return std::to_string(id); }
    static HValue IdValue(uint32_t id) { return IntegerValue(static_cast<int32_t>(id)); }

    // The accounts in "Users", in order, each followed by the ids of its
    // groups: "admin[];taro[5,];".
    std::string Users()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            std::string text;
            HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
            for (HIterator* it = users->GetIterator(); it->HasNext();) {
                HObject* user = it->GetNext();
                text += std::string(user->GetProperty("Account")->GetString()) + "[";
                HCollection* groups = InterfaceOf<HCollection>(InterfaceOf<HTarget>(user)->GetRelation("Groups"));
                for (HIterator* g = groups ? groups->GetIterator() : nullptr; g && g->HasNext();)
                    text += std::to_string(g->GetNext()->GetID()) + ",";
                text += "];";
            }
            return text;
        });
    }
    // The names of "Groups", each followed by the ids of its members.
    std::string Groups()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            std::string text;
            HCollection* groups = InterfaceOf<HCollection>(store.GetObject("Groups"));
            for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* group = it->GetNext();
                text += std::string(group->GetProperty("Name")->GetString()) + "[";
                HCollection* users = InterfaceOf<HCollection>(InterfaceOf<HTarget>(group)->GetRelation("Users"));
                for (HIterator* u = users ? users->GetIterator() : nullptr; u && u->HasNext();)
                    text += std::to_string(u->GetNext()->GetID()) + ",";
                text += "];";
            }
            return text;
        });
    }
    std::string Stored(uint32_t id, const char* name)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(id);
            return std::string(user ? user->GetProperty(name)->GetString() : "(no user)");
        });
    }
    // The admin data file: the administrator's password line, then who may
    // enter the administration.
    void WriteAdminFile(const std::string& access)
    {
        std::ofstream(scratch / "tx5/data/admin", std::ios::binary) << "digest:5\r\n" << access;
    }
    std::string AdminFile()
    {
        std::ifstream in(scratch / "tx5/data/admin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The call's answer in a session that holds the actor's login, then
    // whether the session still does.
    std::string AnswerAndLogin(Actor actor, const char* method, const Parameters& parameters,
                               const std::vector<HValue>& arguments = {})
    {
        std::filesystem::remove(scratch / "notes");
        const int code = As(actor, [&](TestRootSystem& system) {
            // The session's cookie lines.
            CapturedOutput output;
            HQVScriptHost host;
            SetScriptHost(&host);
            system.StoreLoginInSession(system.GetLoginUser()->GetID(), "session-login", true);
            const std::string answer = Call("User", method, parameters, arguments);
            HBasicString<> login;
            Note(answer + (system.GetSessionLogin(login) ? " logged in" : " logged out"));
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.substr(0, notes.size() - 1);
    }
    uint32_t sales = 0;
};
