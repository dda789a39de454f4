// Stores as the service tests set them up: a new store holding only its
// root object, and a number of the installation's settings under the main
// store's "Config" (the cabinet's or the mail's limits), written in a child
// process so that the test process keeps no store open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ChildProcesses.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace store_setup {

inline void MakeEmptyStore(const std::string& path, const char* root)
{
    std::filesystem::remove(path);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
    ASSERT_EQ(store.SetObject(root, store.CreateObject("Object")), 1);
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.Close(nullptr));
}

// Config/<object>/<property> of the installation's main store, the object
// made when missing.
inline void SetConfigNumber(const std::string& home, const char* object, const char* property, int32_t value)
{
    ASSERT_TRUE(RunInChildProcess([&] {
        HSQLiteDatabase store;
        if (!store.Open((home + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr))
            return false;
        HObject* config = store.GetObject("Config");
        HObject* settings = config ? config->GetObject(object) : nullptr;
        if (config && !settings) {
            settings = store.CreateObject("Object");
            if (config->SetObject(object, settings) != 1)
                return false;
        }
        if (!settings)
            return false;
        settings->SetProperty(property, value);
        return store.Commit(1) && store.Close(nullptr);
    }));
}

}  // namespace store_setup
