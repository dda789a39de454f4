// The classes of a database's store (see DBStoreClasses.h).
#include "QVObject/db/catalogue/DBStoreClasses.h"

#include <set>
#include <string>

#include "TXTools/process/HException.h"
#include "objects/btree/HBTreeRecord.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/btree/HDateMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/StoredClassNames.h"

namespace {

// Decides whether a store file may be taken in by comparing the class names it holds with two
// sets: names noted at run time and a fixed set of model classes. The application's classes must
// be noted before a file is checked, or stores holding them are refused. A file that cannot be
// read and one with a foreign class end in the same error.
constexpr int kNotADatabaseStore = 13987;

// Built on first use, so classes can be noted even while other static objects are still being
// initialised.
std::set<std::string>& ApplicationClasses()
{
    static std::set<std::string> names;
    return names;
}

bool IsModelClass(const std::string& name)
{
    // Names are compared exactly and a base class does not cover its subclasses, so node and
    // relation classes are listed beside their maps.
    static const std::set<std::string> names = {
        HTarget::kClassName,        HRecord::kClassName,         HValues::kClassName,
        HContainerList::kClassName, HRelationList::kClassName,   HDWordMap::kClassName,
        HDWordNode::kClassName,     HDWordRelation::kClassName,  HDateMap::kClassName,
        HDateNode::kClassName,      HDateRelation::kClassName,   HRelationSet::kClassName,
        HStringMap::kClassName,     HStringNode::kClassName,     HUniqueStringMap::kClassName,
        HUniqueStringRelation::kClassName, HTimeStampMap::kClassName, HTimeStampNode::kClassName,
        HTimeStampRelation::kClassName,    HUniqueTimeStampMap::kClassName, HTreeSet::kClassName,
        HBTreeRecord::kClassName,   HBTreeRecordNode::kClassName,
    };
    return names.count(name) != 0;
}

} // namespace

void NoteDatabaseStoreClass(const char* className)
{
    if (className)
        ApplicationClasses().insert(className);
}

bool IsDatabaseStoreClass(const char* className)
{
    return className && (ApplicationClasses().count(className) != 0 || IsModelClass(className));
}

void RequireDatabaseStoreClasses(const char* path)
{
    HSQLiteDatabase store;
    std::set<std::string> names;
    const bool opened = store.Open(path, 1, nullptr, 0, nullptr);
    // Listing is tried only on an opened store; a failure of either step refuses the file.
    const bool listed = opened && ListStoredClassNames(store, names);
    // Closed before anything is thrown, so a refused file does not stay open; the names needed
    // below are already in the set.
    if (opened)
        store.Close(nullptr);
    if (!listed)
        HTHROW(HQVException, kNotADatabaseStore);
    // One name outside both sets refuses the whole file.
    for (const std::string& name : names) {
        if (!IsDatabaseStoreClass(name.c_str()))
            HTHROW(HQVException, kNotADatabaseStore);
    }
}
