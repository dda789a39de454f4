// PersonalFixture: the personal settings' tests on a real SQLite store (the
// owner, a second user and the administrator, each with a "Personal" root),
// with the shell's bindings replaced by recorders: the thumbnail folders
// asked to go, the stored files the owner may read, the databases that
// exist.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../cabinet/CabinetUploads.h"
#include "../common/PersonalStoreTest.h"
#include "../common/StoreSnapshot.h"
#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

// A request's parameters, held so that a test can pass them around.
struct Form {
    std::unique_ptr<HProperties> args = std::make_unique<HProperties>();
    operator const HProperties&() const { return *args; }
};

inline Form Args(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Form form;
    for (const auto& [name, value] : values)
        form.args->Add(name)->GetValue().SetString(value);
    return form;
}

class PersonalFixture : public PersonalStoreTest {
protected:
    PersonalFixture()
    {
        RegisterMyFolderClasses();
        s_thumbnails.clear();
        s_thumbnailsFail = false;
        s_databases = {7};
        HPersonalHooks& hooks = GetPersonalHooks();
        hooks.removeThumbnails = [](const char* name) {
            s_thumbnails.push_back(name);
            return !s_thumbnailsFail;
        };
        hooks.mayReadStoredFile = [](const char* folder, uint32_t, uint32_t) {
            return std::string(folder) == "Cabinet";
        };
        hooks.databaseExists = [](uint32_t id) { return s_databases.count(id) != 0; };
        system.fileDirectory = scratch / "file";
    }
    ~PersonalFixture() override { GetPersonalHooks() = HPersonalHooks(); }

    HObject* Personal() { return system.GetObject("Personal"); }

    // The code of the HServerException (HQVException included) the call
    // throws, -1 for none.
    template <class Call>
    static int Code(Call call)
    {
        return ThrownCode<HServerException>(call);
    }

    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
        return text ? text : "";
    }

    // The members' ids of a collection, in order.
    static std::vector<uint32_t> Ids(HObject* collection)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(collection);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }

    inline static std::vector<std::string> s_thumbnails;
    inline static bool s_thumbnailsFail = false;
    inline static std::set<uint32_t> s_databases;
};
