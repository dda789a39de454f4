// The mail store of the mail benchmarks: a personal store in the scratch
// folder with its "Personal" object, and a system object over it with user
// 2 logged in, a fixed request time and file actions that do nothing (the
// benchmarks write no mail files).
#pragma once

#include <cstring>
#include <string>

#include "BenchFolder.h"
#include "NoFileActions.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

class MailBenchUser : public HObject {
public:
    uint32_t GetID() const override { return 2; }
};

class MailBenchSystem : public HGeneralSystem {
public:
    MailBenchSystem(HSQLiteDatabase& store, int32_t requestTime) : m_store(store), m_requestTime(requestTime) {}
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return m_requestTime; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char* name) override
    {
        return std::strcmp(name, "Personal") == 0 ? m_store.GetRoot()->GetObject("Personal") : nullptr;
    }

private:
    HSQLiteDatabase& m_store;
    int32_t m_requestTime;
    NoFileActions m_actions;
    MailBenchUser m_user;
};

// Made empty, open for writing, with its system installed; ready false when
// the store cannot be made or a later step failed.
class MailBenchStore {
public:
    MailBenchStore(const char* fileName, int32_t requestTime) : path(Folder().File(fileName)), system(store, requestTime)
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        SetSystem(&system);
        ready = store.Create(path.c_str(), 3, nullptr);
        if (ready)
            static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object"));
    }

    bool Install()
    {
        SetSystem(&system);
        return ready;
    }
    // Commits, closes and opens the store again: for writing while it is
    // built (so the cache holds one portion at a time), else for reading
    // as a request has it.
    void Reopen(bool forWriting)
    {
        ready = ready && store.Commit(1) && store.Close(nullptr) &&
                store.Open(path.c_str(), forWriting ? 3 : 1, nullptr, 0, nullptr);
    }

    std::string path;
    HSQLiteDatabase store;
    MailBenchSystem system;
    bool ready = false;
};
