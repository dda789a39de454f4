// A stand-in system object for the time card and presence board tests: one
// store whose root children play "Quaden", "Personal" and the "Calendar"
// root ("CalendarRoot"), a login user of id 7 that a test may take away,
// and an administrator switch; and the fixture over it, whose status files
// go to its scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HStoreServices.h"
#include "objects/model/HTarget.h"

inline constexpr uint32_t kUser = 7;

class TimeCardTestUser : public HObject {
public:
    uint32_t GetID() const override { return kUser; }
};

class TimeCardTestSystem : public HGeneralSystem, public HStoreServices {
public:
    explicit TimeCardTestSystem(HDatabase& store) : m_store(store)
    {
        SetSystem(this);
        SetStoreServices(this);
    }
    ~TimeCardTestSystem() override
    {
        SetStoreServices(nullptr);
        SetSystem(nullptr);
    }

    // Other users' personal stores: <files>/personal/<id>.odbx.
    std::string PersonalStorePath(uint32_t id) const { return files + "/personal/" + std::to_string(id) + ".odbx"; }
    int OpenDatabase(HDatabase* store, const char*, int, uint32_t id, const char*, int, int, int) override
    {
        return std::filesystem::exists(PersonalStorePath(id)) &&
               store->Open(PersonalStorePath(id).c_str(), 2, nullptr, 0, nullptr);
    }
    void CreateDatabase(HDatabase* store, const char*, uint32_t id, const char*) override
    {
        std::filesystem::create_directories(files + "/personal");
        if (!store->Create(PersonalStorePath(id).c_str(), 3, nullptr))
            HTHROW(HServerException, 402);
    }
    void ReportDatabaseError(HDatabase*, const char*) override {}

    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return files.c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Personal") == 0 && !user)
            return nullptr;
        const char* child = std::strcmp(name, "Calendar") == 0 ? "CalendarRoot" : name;
        return static_cast<HTarget*>(m_store.GetRoot())->GetObject(child);
    }

    HObject* user = nullptr;
    bool admin = false;
    // The request is a form posted with the session's form key.
    bool formPost = true;
    int32_t requestTime = 0;
    std::string files;
    RecordedFileActions actions;

private:
    HDatabase& m_store;
};

inline HDate Date(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

inline HTime Time(int hour, int minute)
{
    HTime time{};
    time.Set(hour, minute, 0, 0);
    return time;
}

inline int32_t Stamp(int year, int month, int day, int hour, int minute)
{
    return HDateTime{Date(year, month, day), Time(hour, minute)}.GetTimeT();
}

class ScheduleStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTimeCardClasses();
        ASSERT_TRUE(store.Create((scratch / "personal.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        auto* root = static_cast<HTarget*>(store.GetRoot());
        for (const char* name : {"Quaden", "Personal", "CalendarRoot"})
            ASSERT_EQ(root->SetObject(name, store.CreateObject("Object")), 1);
        system.files = scratch.Path();
        system.user = &user;
        for (HStatusFileManager* files : Managers()) {
            files->SetFileFolder(scratch.Path().c_str());
            files->Flush();
        }
    }
    void TearDown() override
    {
        for (HStatusFileManager* files : Managers()) {
            files->Flush();  // into the scratch folder: the process-wide queues stay empty
            files->SetFileFolder("");
        }
    }
    static std::vector<HStatusFileManager*> Managers()
    {
        return {&HTimeCardStatusFileManager::GetInstance(), &HWhereStatusFileManager::GetInstance()};
    }

    HObject* Root(const char* name) { return static_cast<HTarget*>(store.GetRoot())->GetObject(name); }
    void SetRoot(const char* root, const char* name, int value) { Root(root)->SetProperty(name, value); }
    void Now(int year, int month, int day, int hour, int minute)
    {
        system.requestTime = Stamp(year, month, day, hour, minute);
    }
    bool StatusFileExists(const char* word, const char* name)
    {
        return std::filesystem::exists(scratch / (std::string(word) + "/7/" + name));
    }
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    TimeCardTestSystem system{store};
    TimeCardTestUser user;
};

// The code of the server exception a call raised; 0 when none.
inline int CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HToolsException& error) {
        return error.GetCode();
    }
    return 0;
}
