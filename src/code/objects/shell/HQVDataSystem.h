// Notes on this folder (objects):
//
// What this folder holds: persistent object model and SQLite object stores;
// the system object's tasks run after the request's commit
// (`AddAfterCommitTask`).
//
// HQVDataSystem: the product's data system object as the object model sees
// it, the root object that owns the application stores. The product's system
// class derives from it; code below reaches it through GetQVDataSystem
// (ObjectLookup.h).
#pragma once

#include "objects/shell/HGeneralSystem.h"

class HDistDatabaseManager;
class HPersist;

class HQVDataSystem : public HGeneralSystem {
public:
    // A new object of a registered class in the named store ("Quaden" the
    // main store, "Session" the session store, or an application store,
    // opened on demand); null for an unknown store name or when none is made.
    // HServerException 401 when the store cannot be opened.
    virtual HPersist* CreateObject(const char* className, const char* storeName) = 0;
    // The process's manager of the numbered message stores; null where the
    // system has none.
    virtual HDistDatabaseManager* GetMessageStoreManager() { return nullptr; }
};
