// The cabinet's side of an installation for the service tests that store
// files: an empty "Cabinet" store as the installation's set-up makes it,
// and no stored cabinet files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace cabinet_store {

inline void MakeEmptyCabinet(const std::string& home)
{
    std::filesystem::remove_all(home + "/tx5/file/Cabinet");
    const std::string path = home + "/tx5/data/cabinet.odbx";
    std::filesystem::remove(path);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
    ASSERT_EQ(store.SetObject("Cabinet", store.CreateObject("Object")), 1);
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.Close(nullptr));
}

}  // namespace cabinet_store
