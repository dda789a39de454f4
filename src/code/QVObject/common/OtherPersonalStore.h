// Another user's personal store, opened for writing for one operation (an
// administrator's edit of that user's data). What the operation wrote is
// kept only when Save is called; otherwise the store is closed unsaved.
#pragma once

#include <cstdint>

#include "objects/store/HSQLiteDatabase.h"

class OtherPersonalStore {
public:
    // Opens the user's store; a missing one is created with its "Personal"
    // object (HServerException 402 when that fails). A store held by another
    // process gives 102, any other open failure 401.
    explicit OtherPersonalStore(uint32_t userId);
    ~OtherPersonalStore();
    OtherPersonalStore(const OtherPersonalStore&) = delete;
    OtherPersonalStore& operator=(const OtherPersonalStore&) = delete;

    // The store's "Personal" object; HServerException 501 without one.
    HObject* GetPersonal();
    // Commits and closes; HServerException 403 when the commit fails.
    void Save();

private:
    bool Open();
    void Create();

    uint32_t m_userId;
    HSQLiteDatabase m_store;
};
