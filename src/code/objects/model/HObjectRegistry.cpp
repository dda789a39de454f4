// The class registry and the factories of the object model's own stored
// classes. They are defined here, beside the table, so that every program
// that loads objects links them and they register before main runs.
#include "objects/model/HObjectRegistry.h"

#include <algorithm>
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/collections/HHashMapStringToPtr.h"
#include "TXTools/collections/HashTableGrowth.h"
#include "objects/access/HAccess.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/btree/HDateMap.h"
#include "objects/access/HGroup.h"
#include "objects/access/HGroups.h"
#include "objects/model/HProjectValues.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/btree/HTreeSet.h"
#include "objects/access/HUser.h"
#include "objects/access/HUsers.h"
#include "objects/model/HValues.h"

namespace {

constexpr int kUnknownClass = 6;

HHashMapStringToPtr* g_registry = nullptr;
bool g_strictLookup = false;
void (*g_registrationObserver)(const char*) = nullptr;
// Objects are mostly created and loaded in runs of one class: the factory
// found last is tried before the table.
const HObjectRegisterBase* g_lastFound = nullptr;

const HObjectRegisterBase* FindFactory(const char* className)
{
    if (!className)
        return nullptr;
    if (g_lastFound && std::strcmp(g_lastFound->ClassName(), className) == 0)
        return g_lastFound;
    void* factory = nullptr;
    if (g_registry)
        g_registry->Lookup(className, factory);
    if (factory)
        g_lastFound = static_cast<const HObjectRegisterBase*>(factory);
    return static_cast<const HObjectRegisterBase*>(factory);
}

} // namespace

void RegisterClass(const HObjectRegisterBase* factory)
{
    if (!g_registry)
        g_registry = new HHashMapStringToPtr;
    g_registry->SetAt(factory->ClassName(), const_cast<HObjectRegisterBase*>(factory));
    GrowHashTable(*g_registry);
    g_lastFound = nullptr;
    if (g_registrationObserver)
        g_registrationObserver(factory->ClassName());
}

void SetClassRegistrationObserver(void (*observer)(const char* className))
{
    g_registrationObserver = observer;
}

HPersist* CreateRegisteredObject(const char* className, HDatabase* store)
{
    const HObjectRegisterBase* factory = FindFactory(className);
    if (!factory) {
        if (g_strictLookup)
            HTHROW(HToolsException, kUnknownClass);
        return nullptr;
    }
    return factory->Create(store);
}

bool IsStrictClassLookup()
{
    return g_strictLookup;
}

void SetStrictClassLookup(bool strict)
{
    g_strictLookup = strict;
}

size_t GetLongestClassNameLength()
{
    size_t longest = 0;
    if (!g_registry)
        return 0;
    for (auto* node = g_registry->GetStartPosition(); node; node = node->pNext)
        longest = std::max(longest, static_cast<size_t>(node->key.GetLength()));
    return longest;
}

// The stored classes of the object model, in their registration order.
namespace {
const HObjectRegister<HTarget> g_targetClass;
const HObjectRegister<HRecord> g_recordClass;
const HObjectRegister<HValues> g_valuesClass;
const HObjectRegister<HProjectValues> g_projectValuesClass;
const HObjectRegister<HContainerList> g_listClass;
const HObjectRegister<HRelationList> g_relationListClass;
const HObjectRegister<HAccess> g_accessClass;
const HObjectRegister<HDWordMap> g_dwordMapClass;
const HObjectRegister<HDWordNode> g_dwordNodeClass;
const HObjectRegister<HDWordRelation> g_dwordRelationClass;
const HObjectRegister<HDateMap> g_dateMapClass;
const HObjectRegister<HDateNode> g_dateNodeClass;
const HObjectRegister<HDateRelation> g_dateRelationClass;
const HObjectRegister<HRelationSet> g_relationSetClass;
const HObjectRegister<HStringMap> g_stringMapClass;
const HObjectRegister<HStringNode> g_stringNodeClass;
const HObjectRegister<HTimeStampMap> g_timeStampMapClass;
const HObjectRegister<HTimeStampNode> g_timeStampNodeClass;
const HObjectRegister<HTimeStampRelation> g_timeStampRelationClass;
const HObjectRegister<HTreeSet> g_treeSetClass;
const HObjectRegister<HUniqueTimeStampMap> g_uniqueTimeStampMapClass;
const HObjectRegister<HUser> g_userClass;
const HObjectRegister<HUsers> g_usersClass;
const HObjectRegister<HGroup> g_groupClass;
const HObjectRegister<HGroups> g_groupsClass;
} // namespace
