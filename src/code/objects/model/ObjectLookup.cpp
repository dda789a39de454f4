// Object lookup helpers (see ObjectLookup.h). The class tests of the server
// and system objects are remembered together with the object they were made
// for, so that a process that registers another object gets a fresh test
// instead of a stale pointer.
#include "objects/model/ObjectLookup.h"

#include <cstring>

#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"

namespace {

// Finds objects in the tree and, where a class name is given, creates missing ones. GetChildObject
// and GetRelationObject look first and call CreateObjectByClassName only when the lookup finds
// nothing; the new object comes from the store of the object being extended. A failed lookup
// throws instead of returning null, so callers can chain the steps; FindItemByProperty is the
// exception and answers null when nothing matches.
constexpr int kWrongClass = 101;
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

// Each pair of Derived and Base gets its own two statics, so the two system getters, which share a
// Base, do not overwrite each other's result.
template <class Derived, class Base>
Derived* RememberedAs(Base* current)
{
    static Base* s_source = nullptr;
    static Derived* s_cast = nullptr;
    if (current != s_source) {
        Derived* cast = dynamic_cast<Derived*>(current);
        // Throwing before the statics are set keeps the remembered pair matching after a failed
        // test.
        if (!cast)
            HTHROW(HServerException, kWrongClass);
        s_source = current;
        s_cast = cast;
    }
    return s_cast;
}

// The object must not be null when kind is nonzero; the callers here make sure of that first.
bool HasKind(HObject* object, int kind)
{
    return kind == 0 || object->GetInterface(kind) != nullptr;
}

bool IsOwnedRelationType(int32_t type)
{
    return type == RELATION_LIST || type == RELATION_MUTUAL_LIST || type == RELATION_MAP;
}

} // namespace

HGeneralServer* GetGeneralServer()
{
    return RememberedAs<HGeneralServer>(GetServer());
}

HGeneralSystem* GetGeneralSystem()
{
    return RememberedAs<HGeneralSystem>(static_cast<HSystemServices*>(GetSystem()));
}

HQVDataSystem* GetQVDataSystem()
{
    return RememberedAs<HQVDataSystem>(static_cast<HSystemServices*>(GetSystem()));
}

HPersist* CreateObjectByClassName(const char* className, HObject* owner)
{
    HPersist* stored = InterfaceOf<HPersist>(owner);
    HPersist* object = stored ? stored->GetStore()->CreateObject(className) : nullptr;
    if (!object)
        HTHROW(HServerException, kNotMade);
    return object;
}

HPersist* CreateObjectInStore(const char* className, const char* storeName)
{
    HPersist* object = GetQVDataSystem()->CreateObject(className, storeName);
    if (!object)
        HTHROW(HServerException, kNotMade);
    return object;
}

HObject* GetChildObject(HObject* object, const char* name, int kind, const char* className)
{
    if (HObject* child = object ? object->GetObject(name) : nullptr) {
        if (!HasKind(child, kind))
            HTHROW(HServerException, kNotFound);
        return child;
    }
    if (!className)
        HTHROW(HServerException, kNotFound);
    HPersist* child = CreateObjectByClassName(className, object);
    // The tests run left to right, so SetObject sees only a child that is no relation object and
    // has the kind asked for.
    if (InterfaceOf<HRelation>(child) || !HasKind(child, kind) || !object->SetObject(name, child))
        HTHROW(HServerException, kNotMade);
    return child;
}

HObject* GetItemByID(HObject* collection, uint32_t id, int kind)
{
    HCollection* members = InterfaceOf<HCollection>(collection);
    HObject* member = members ? members->GetByID(id) : nullptr;
    if (!member || !HasKind(member, kind))
        HTHROW(HServerException, kNotFound);
    return member;
}

HObject* GetRelationObject(HObject* object, const char* name, int32_t type, const char* key, const char* className)
{
    HTarget* target = InterfaceOf<HTarget>(object);
    if (!target)
        HTHROW(HServerException, kNotFound);
    // The lookup leaves the key out: a relation found is returned whatever key was passed, and the
    // key counts only for one added below.
    if (HObject* related = target->GetRelation(name, type, nullptr))
        return related;
    // Refusing here, before anything is created, avoids making an object that could not be added.
    if (!key || !className || !IsOwnedRelationType(type))
        HTHROW(HServerException, kNotFound);
    HPersist* related = CreateObjectByClassName(className, target);
    if (!target->AddRelation(name, related, key, type))
        HTHROW(HServerException, kNotMade);
    return related;
}

HObject* FindItemByProperty(HObject* collection, const char* text, const char* propertyName, uint32_t excludedID)
{
    HCollection* members = InterfaceOf<HCollection>(collection);
    if (!members)
        return nullptr;
    const char* property = propertyName ? propertyName : "Name";
    for (HIterator* iterator = members->GetIterator(); iterator->HasNext();) {
        HObject* member = iterator->GetNext();
        // With an object's own id as excludedID, the search tells whether another member has the
        // same text.
        if (excludedID != 0 && member->GetID() == excludedID)
            continue;
        // A null text matches a property that reads as empty.
        if (std::strcmp(member->GetProperty(property)->GetString(), text ? text : "") == 0)
            return member;
    }
    return nullptr;
}
