// The cabinet's side of an installation for the service tests that store
// files: an empty "Cabinet" store as the installation's set-up makes it,
// and no stored cabinet files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "papi/StoreSetUp.h"

namespace cabinet_store {

inline void MakeEmptyCabinet(const std::string& home)
{
    std::filesystem::remove_all(home + "/tx5/file/Cabinet");
    store_setup::MakeEmptyStore(home + "/tx5/data/cabinet.odbx", "Cabinet");
}

}  // namespace cabinet_store
