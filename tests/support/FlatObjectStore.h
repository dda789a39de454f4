// A store of many small objects for the loaders' walks: the root and count
// "User" objects with an "Account" each, attached without a list, so that
// no single record grows with the count. Written in commits of 10,000 with
// the objects dropped after each, so that making a large store costs little
// memory. The store class is HOdbDatabase or HSQLiteDatabase.
#pragma once

#include <string>
#include <type_traits>

#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

template <class Store>
bool FillFlatObjectStore(Store& store, const std::string& path, int count)
{
    if (!store.Create(path.c_str(), 3, nullptr))
        return false;
    for (int index = 0; index < count; ++index) {
        HPersist* user = store.CreateObject("User");
        user->SetProperty("Account", ("user" + std::to_string(index)).c_str());
        user->Attach();
        if (index % 10000 == 9999 && !store.CommitAndReload(1))
            return false;
    }
    return store.Commit(1) && store.Close(nullptr);
}

template <class Store>
bool MakeFlatObjectStore(const std::string& path, int count)
{
    if constexpr (std::is_same_v<Store, HOdbDatabase>) {
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        return FillFlatObjectStore(store, path, count);
    } else {
        Store store;
        return FillFlatObjectStore(store, path, count);
    }
}
