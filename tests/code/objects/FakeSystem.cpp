// The registered test system object (see FakeSystem.h).
#include "FakeSystem.h"

#include <cstring>

#include "objects/store/HDatabase.h"

FakeSystem::FakeSystem(HDatabase* store) : m_store(store)
{
    SetSystem(this);
}

FakeSystem::~FakeSystem()
{
    SetSystem(nullptr);
}

HPersist* FakeSystem::CreateObject(const char* className, const char* storeName)
{
    // Any store name but "Quaden" gives null without asking the store. strcmp reads storeName, so
    // it must point to a string; a null pointer is not allowed.
    return std::strcmp(storeName, "Quaden") == 0 ? m_store->CreateObject(className) : nullptr;
}

HObject* FakeSystem::GetObject(const char* name)
{
    return m_store->GetObject(name);
}
