// A scratch installation and one request of the product's root object in a
// forked child (the final commit phase lasts for the rest of a process):
// the stores, the administrator mode and the form check as a test sets
// them, then the end-of-request commit and close. The child writes what the
// parent checks into files of the scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FileSizeLimit.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteTransactionStore.h"

class TestRootSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
    bool admin = false;
    bool formPost = false;
    // The system's own check of the request method and form key instead
    // of formPost.
    bool realFormCheck = false;
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return realFormCheck ? HQVSystem::IsFormPost() : formPost; }
    // The user of that id from "Users", logged in.
    void LogIn(uint32_t id)
    {
        HCollection* users = InterfaceOf<HCollection>(GetUsers());
        SetLoginUser(users ? users->GetByID(id) : nullptr);
    }
};

class DataSystemFixture : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"tx5/data/personal", "tx5/data/db", "tx5/file", "tx5/tmp", "tx5/thumbnail"})
            std::filesystem::create_directories(scratch / folder);
        SetUserDirectory((scratch.Path() + "/").c_str());
        SetDataFolderName("tx5/data");
    }
    void TearDown() override { SetUserDirectory(nullptr); }

    // A new main store with "Config" (the properties given), "Quaden" and
    // "Users" holding the named users; their ids in userIDs.
    void MakeMainStore(const std::map<std::string, int>& config, std::initializer_list<const char*> accounts = {})
    {
        std::filesystem::remove(scratch / "tx5/data/quaden.odbx");
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr));
        HPersist* settings = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", settings), 1);
        for (const auto& [name, value] : config)
            settings->SetProperty(name.c_str(), value);
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        ASSERT_EQ(store.SetObject("Quaden", store.CreateObject("Object")), 1);
        for (const char* account : accounts) {
            HPersist* user = store.CreateObject("User");
            user->SetProperty("Account", account);
            InterfaceOf<HCollection>(users)->Add(user);
            userIDs[account] = user->GetID();
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // Reads a store file of the data folder; what read answers, "(no
    // store)" when it does not open.
    std::string ReadStore(const std::string& file, const std::function<std::string(HSQLiteDatabase&)>& read)
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open((scratch / ("tx5/data/" + file)).c_str(), 1, &error, 0, nullptr))
            return "(no store)";
        std::string result = read(store);
        store.Close(nullptr);
        return result;
    }

    // One request in a child: the request parameters, then body, then the
    // commit and close, with files that may grow to fileSizeLimit bytes
    // (a full disk). environment runs first in the child, before the
    // server reads its setting (the CGI variables). The server error thrown
    // (0 when none), -1 when the child did not finish.
    int RunRequest(int method, const std::map<std::string, std::string>& parameters,
                   const std::function<void(TestRootSystem&)>& body, rlim_t fileSizeLimit = RLIM_INFINITY,
                   const std::function<void()>& environment = nullptr)
    {
        auto request = [&] {
            if (environment)
                environment();
            HBasicString<> transaction;
            transaction.Format("%s/tx5/data/transaction", scratch.Path().c_str());
            SetUpTransactionStore(transaction.GetText(), nullptr);
            GetRequestArgs().DeleteAll();
            for (const auto& [name, value] : parameters)
                GetRequestArgs().FindOrAdd(name.c_str())->GetValue().SetString(value.c_str());
            const std::unique_ptr<HGeneralServerLayer> server =
                makeServer ? makeServer() : std::make_unique<HGeneralServerLayer>();
            server->SetRequestMethod(method);
            int code = 0;
            {
                TestRootSystem system;
                try {
                    body(system);
                    SetFinalPhase();
                    system.Commit();
                } catch (const HServerException& error) {
                    code = error.GetCode();
                } catch (int thrown) {
                    // A plain integer is an error code as the server takes it.
                    code = thrown;
                }
                system.Close();
            }
            DiscardTemporaryDatabase();
            std::ofstream(scratch / "code") << code;
            // A check that failed in the child fails the test.
            return ::testing::Test::HasFailure() ? 1 : 0;
        };
        std::ofstream(scratch / "code") << -1;
        const int exit = RunWithFileSizeLimit(fileSizeLimit, request);
        EXPECT_NE(exit, 1) << "a check failed in the request's child process";
        if (exit != 0)
            return -1;
        int code = -1;
        std::ifstream(scratch / "code") >> code;
        return code;
    }

    // A line the child notes for the parent, and all lines noted so far.
    void Note(const std::string& line) const { std::ofstream(scratch / "notes", std::ios::app) << line << "\n"; }
    std::string Notes() const
    {
        std::ifstream in(scratch / "notes");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // What the operation log's day files hold so far.
    std::string OperationLog()
    {
        std::string text;
        if (!std::filesystem::exists(scratch / "tx5/log/system"))
            return text;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/log/system")) {
            std::ifstream file(entry.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(file), {});
        }
        return text;
    }

    ScratchDirectory scratch;
    std::map<std::string, uint32_t> userIDs;
    // The server object of each request, made in its child; null: the
    // generic server layer.
    std::function<std::unique_ptr<HGeneralServerLayer>()> makeServer;
};
