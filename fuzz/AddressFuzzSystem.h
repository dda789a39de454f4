// The request of a logged-in user that the address fuzz targets run in: the
// store's root is the system's "Address" (and its "SystemUsers" the
// system's "Users", apart from the address root's own "Users"), files are
// never touched, and the script host holds the request's argument list.
#pragma once

#include <string>

#include "objects/HDatabase.h"
#include "objects/HFileActions.h"
#include "objects/HGeneralSystem.h"
#include "objects/HProperties.h"
#include "objects/HSystemServices.h"
#include "objects/HTarget.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"

class AddressFuzzFiles : public HFileActions {
public:
    void QueueFileMove(const char*, const char*, bool) override {}
    bool QueueFileCopy(const char*, const char*) override { return true; }
    bool QueueUploadSave(HUploadedFile*, const char*) override { return true; }
    void QueueFileRemove(const char*) override {}
};

class AddressFuzzSystem : public HGeneralSystem {
public:
    explicit AddressFuzzSystem(HDatabase& store) : m_store(store) { SetSystem(this); }
    ~AddressFuzzSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_files; }
    HObject* GetObject(const char* name) override
    {
        const std::string wanted = name;
        if (wanted == "Address")
            return m_store.GetRoot();
        return wanted == "Users" ? m_store.GetRoot()->GetObject("SystemUsers") : nullptr;
    }

    HObject* user = nullptr;

private:
    HDatabase& m_store;
    AddressFuzzFiles m_files;
};

class AddressFuzzHost : public HScriptHost {
public:
    AddressFuzzHost() { SetScriptHost(this); }
    ~AddressFuzzHost() override { SetScriptHost(nullptr); }
    HProperties& GetRequestParameters() override { return parameters; }
    HObject* GetSystemObject() override { return nullptr; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate::None(); }

    HProperties parameters;

private:
    class NoTemplates : public HTemplateLoader {
    public:
        bool Load(const char*, HBasicString<0, char>&) override { return false; }
    } m_loader;
};
